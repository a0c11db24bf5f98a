import { describe, expect, it } from "vitest";
import { Package, types, type Core, type DataInput, type DataOutput, type Node } from "../../src";
import { customEventsPackage } from "../../src/packages/custom-events";
import { createOneNodeHarness } from "../support/oneNode";

function setup() {
  const seen: unknown[][] = [];
  const recorder = (_core: Core) =>
    new Package({ name: "Rec" }).createSchema({
      name: "Seen",
      type: "exec",
      createIO: ({ io }) => [
        io.dataInput({ id: "a", type: types.string }) as DataInput,
        io.dataInput({ id: "b", type: types.int }) as DataInput,
      ],
      run: ({ ctx, io, graph }) => {
        seen.push([graph.name, ...io.map((input) => ctx.getInput(input))]);
      },
    });
  const bench = createOneNodeHarness([customEventsPackage, recorder]);
  const event = bench.core.project.createCustomEvent();
  event.createField();
  event.editFieldType(1, types.int);

  /** A receiver in its own graph, wired to a recorder of both fields. */
  const receiver = (name: string) => {
    const graph = bench.core.project.createGraph({ name });
    const place = (pkg: string, schema: string, properties?: Record<string, unknown>) =>
      graph.createNode({ schema: bench.core.schema(pkg, schema)!, position: { x: 0, y: 0 }, properties });
    const node = place("Custom Events", "Custom Event", { event: String(event.id) });
    const rec = place("Rec", "Seen");
    graph.connectPins(node.output("") as never, rec.input("exec")!);
    graph.connectPins(node.output("0:0") as DataOutput, rec.input("a") as DataInput);
    graph.connectPins(node.output("0:1") as DataOutput, rec.input("b") as DataInput);
    return node;
  };
  return { ...bench, place: bench.node, seen, event, receiver };
}

const ids = (node: Node) => [node.state.inputs.map((pin) => [pin.id, pin.name]), node.state.outputs.map((pin) => [pin.id, pin.name])];

describe("custom events", () => {
  it("field pins carry the event and field ids and the fields' names", () => {
    const { place, receiver, event } = setup();
    event.name = "Alert";
    const emitter = place("Custom Events", "Emit Custom Event", { event: "0" });
    expect(ids(emitter)).toEqual([
      [
        ["execIn", "Alert"],
        ["0:0", "Field 0"],
        ["0:1", "Field 1"],
      ],
      [["", undefined]],
    ]);
    expect(ids(receiver("G"))).toEqual([
      [],
      [
        ["", "Alert"],
        ["0:0", "Field 0"],
        ["0:1", "Field 1"],
      ],
    ]);
  });

  it("one emission reaches the receivers of every graph with the same values", async () => {
    const { place, receiver, run, seen } = setup();
    receiver("A");
    receiver("B");
    const emitter = place("Custom Events", "Emit Custom Event", { event: "0" });
    await run(emitter, { "0:0": "x", "0:1": 5 });
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(seen).toEqual([
      ["A", "x", 5],
      ["B", "x", 5],
    ]);
  });

  it("a field the emitter did not send leaves its output without a value", async () => {
    const { core, receiver, seen } = setup();
    receiver("A");
    core.emitEvent(
      core.packages.find((p) => p.name === "Custom Events")!,
      { name: "event:0", data: { "0:0": "only" } },
    );
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(seen).toEqual([]);
  });

  it("deleting the event removes the pins and unbinds the receiver", async () => {
    const { core, place, receiver, run, seen } = setup();
    const node = receiver("A");
    const emitter = place("Custom Events", "Emit Custom Event", { event: "0" });
    core.project.customEvents.delete(0);
    expect(ids(node)).toEqual([[], []]);
    expect(ids(emitter)).toEqual([[], []]);
    expect(core.eventNodeMappings.get(node.schema.package)?.get("event:0")?.size ?? 0).toBe(0);
    await run(emitter);
    expect(seen).toEqual([]);
  });
});
