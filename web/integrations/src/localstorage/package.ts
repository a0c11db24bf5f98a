// The "Localstorage" package: text and JSON values kept in the page's local storage under
// "value-" + the node's Key. All four nodes share that one key space.
import {
  Maybe,
  Package,
  json,
  jsToJson,
  jsonToJs,
  jsonType,
  readText,
  removeStored,
  types,
  writeJson,
  writeText,
  type JSONValue,
  type WriteResult,
} from "@kestrolune/engine";

export const storageKey = (key: string) => `value-${key}`;

/** A node's write that storage refused fails the node's run with storage's own error. */
function kept(written: WriteResult): void {
  if (!written.ok) throw written.error;
}

export function createLocalstoragePackage(): Package {
  const pkg = new Package({ name: "Localstorage" });

  pkg.createSchema({
    name: "Set Data",
    type: "exec",
    createIO: ({ io }) => ({
      key: io.dataInput({ id: "key", name: "Key", type: types.string }),
      value: io.dataInput({ id: "value", name: "Value", type: types.string }),
    }),
    run: ({ ctx, io }) => kept(writeText(storageKey(ctx.getInput(io.key)), ctx.getInput(io.value))),
  });

  pkg.createSchema({
    name: "Set JSON Data",
    type: "exec",
    createIO: ({ io }) => ({
      key: io.dataInput({ id: "key", name: "Key", type: types.string }),
      value: io.dataInput({ id: "value", name: "Value", type: jsonType() }),
    }),
    run: ({ ctx, io }) => {
      const plain = jsonToJs(ctx.getInput(io.value) as JSONValue);
      kept(writeJson(storageKey(ctx.getInput(io.key)), plain));
    },
  });

  // The getters read storage on every evaluation: other nodes and pages may have changed it.
  pkg.createSchema({
    name: "Get Data",
    type: "pure",
    createIO: ({ io }) => ({
      key: io.dataInput({ id: "key", name: "Key", type: types.string }),
      output: io.dataOutput({ id: "output", name: "Data", type: types.option(types.string) }),
    }),
    run: ({ ctx, io }) => ctx.setOutput(io.output, Maybe(readText(storageKey(ctx.getInput(io.key))))),
  });

  pkg.createSchema({
    name: "Get JSON Data",
    type: "pure",
    createIO: ({ io }) => ({
      key: io.dataInput({ id: "key", name: "Key", type: types.string }),
      output: io.dataOutput({ id: "output", name: "Data", type: jsonType() }),
    }),
    run: ({ ctx, io }) => {
      const text = Maybe(readText(storageKey(ctx.getInput(io.key)))).unwrap();
      ctx.setOutput(io.output, jsToJson(JSON.parse(text)) ?? json.null());
    },
  });

  pkg.createSchema({
    name: "Remove Data",
    type: "exec",
    createIO: ({ io }) => io.dataInput({ id: "key", name: "Key", type: types.string }),
    run: ({ ctx, io }) => kept(removeStored(storageKey(ctx.getInput(io)))),
  });

  return pkg;
}
