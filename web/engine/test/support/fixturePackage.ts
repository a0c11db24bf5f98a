import { Core, Package, createResourceType, types } from "../../src";
import { createEchoSchema } from "./echoSchema";

/**
 * A package with the node kinds a project file has to carry: an event node, an exec node with
 * a resource property, a wildcard node, a pin id with a colon, and inputs of enum, option and
 * map types.
 */
export function createFixtureCore() {
  const core = new Core();
  let color!: ReturnType<Package["createEnum"]>;
  const pkg = core.registerPackage(() => {
    const p = new Package({ name: "Fixture" });
    const account = p.registerResourceType(
      createResourceType({ name: "Account", sources: () => [{ id: "a", display: "Alice", value: "alice" }] }),
    );
    color = p.createEnum("Color", (e) => [
      e.variant("Red"),
      e.variant("Custom", { hex: types.string }),
      e.variant("Tags", { tags: types.map(types.string) }),
    ]);
    p.createEventSchema({
      name: "Start",
      event: "start",
      createIO: ({ io }) => ({ out: io.execOutput({ id: "out" }), value: io.dataOutput({ id: "value", type: types.int }) }),
      run: ({ ctx, io, data }) => {
        ctx.setOutput(io.value, data as number);
        return ctx.exec(io.out);
      },
    });
    p.createSchema({
      name: "Show",
      type: "exec",
      properties: {
        account: { name: "Account", resource: account },
        label: { name: "Label", type: types.string, default: "hi" },
        loud: { name: "Loud", type: types.bool },
      },
      createIO: ({ io }) => ({
        text: io.dataInput({ id: "text", type: types.string }),
        count: io.dataInput({ id: "count", type: types.int }),
      }),
      run: () => undefined,
    });
    createEchoSchema(p);
    p.createSchema({
      name: "Colon",
      type: "exec",
      createIO: ({ io }) => io.dataInput({ id: "0:1", type: types.int }),
      run: () => undefined,
    });
    p.createSchema({
      name: "Pick",
      type: "exec",
      createIO: ({ io }) => ({
        color: io.dataInput({ id: "color", type: types.enum(color) }),
        maybe: io.dataInput({ id: "maybe", type: types.option(types.int) }),
        colorOut: io.dataOutput({ id: "colorOut", type: types.enum(color) }),
      }),
      run: () => undefined,
    });
    return p;
  });
  return { core, pkg, color };
}
