import { Package, types } from "../../src";

/** A pure node that outputs its input, typed by one wildcard. */
export function createEchoSchema(p: Package): void {
  p.createSchema({
    name: "Echo",
    type: "pure",
    createIO: ({ io }) => {
      const w = io.wildcard("T");
      return { in: io.dataInput({ id: "in", type: types.wildcard(w) }), out: io.dataOutput({ id: "out", type: types.wildcard(w) }) };
    },
    run: ({ ctx, io }) => ctx.setOutput(io.out, ctx.getInput(io.in)),
  });
}
