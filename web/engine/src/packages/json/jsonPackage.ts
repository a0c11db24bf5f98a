import type { Core } from "../../package/core";
import { Package } from "../../package/package";
import { Some, None } from "../../option/option";
import { types } from "../../types/constructors";
import { jsToJson, jsonToJs } from "./conversions";
import { typedToJson } from "./conversions";
import { JSONEnum, jsonType, type JSONValue } from "./jsonEnum";
import { queryJson } from "./queryJson";

/** Reads one variant's held value, or nothing for any other variant. */
function getVariant(name: "String" | "Number" | "Bool" | "List" | "Map") {
  return (value: JSONValue) => (value.variant === name ? Some(value.data.value) : None);
}

export function jsonPackage(_core?: Core): Package {
  const pkg = new Package({ name: "JSON" });
  pkg.registerType(JSONEnum);

  pkg.createSchema({
    name: "To JSON",
    type: "pure",
    createIO: ({ io }) => {
      const w = io.wildcard("");
      return {
        in: io.dataInput({ id: "in", type: types.wildcard(w) }),
        out: io.dataOutput({ id: "out", type: jsonType() }),
      };
    },
    run: ({ ctx, io }) => ctx.setOutput(io.out, typedToJson(io.in.type, ctx.getInput(io.in))),
  });

  pkg.createSchema({
    name: "From JSON",
    type: "pure",
    createIO: ({ io }) => {
      const w = io.wildcard("");
      return {
        w,
        in: io.dataInput({ id: "in", type: jsonType() }),
        out: io.dataOutput({ id: "out", type: types.wildcard(w) }),
      };
    },
    run: ({ ctx, io }) => {
      const target = io.w.value().unwrap();
      ctx.setOutput(io.out, jsonToJs(ctx.getInput(io.in) as JSONValue, target));
    },
  });

  pkg.createSchema({
    name: "Parse JSON",
    type: "exec",
    createIO: ({ io }) => ({
      in: io.dataInput({ id: "in", type: types.string }),
      out: io.dataOutput({ id: "out", type: jsonType() }),
    }),
    run: ({ ctx, io }) => {
      const parsed: unknown = globalThis.JSON.parse(ctx.getInput(io.in));
      ctx.setOutput(io.out, jsToJson(parsed) ?? { variant: "Null" });
    },
  });

  pkg.createSchema({
    name: "Query JSON",
    type: "exec",
    properties: { query: { name: "Query", type: types.string, default: "" } },
    createIO: ({ io }) => ({
      in: io.dataInput({ id: "in", type: jsonType() }),
      out: io.dataOutput({ id: "out", type: types.option(jsonType()) }),
    }),
    run: ({ ctx, io, properties }) => {
      const query = ctx.getProperty(properties.query);
      ctx.setOutput(io.out, Some(queryJson(ctx.getInput(io.in) as JSONValue, query)));
    },
  });

  const getters = [
    ["JSON Get String", "String", types.string],
    ["JSON Get Number", "Number", types.float],
    ["JSON Get Boolean", "Bool", types.bool],
    ["JSON Get List", "List", types.list(jsonType())],
    ["JSON Get Map", "Map", types.map(jsonType())],
  ] as const;
  for (const [name, variant, held] of getters) {
    const read = getVariant(variant);
    pkg.createSchema({
      name,
      type: "pure",
      createIO: ({ io }) => ({
        in: io.dataInput({ id: "in", type: jsonType() }),
        out: io.dataOutput({ id: "out", type: types.option(held) }),
      }),
      run: ({ ctx, io }) => ctx.setOutput(io.out, read(ctx.getInput(io.in) as JSONValue) as never),
    });
  }

  return pkg;
}
