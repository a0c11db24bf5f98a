import { describe, expect, it, vi } from "vitest";
import { Core, DataInput, Package, Wildcard, appendLink, pinIsConnected, pinsCanConnect, types, type Node } from "../src";
import { countModified, createProbe, pin } from "./support/probe";

const ids = (pins: { id: string }[]) => pins.map((p) => p.id);

describe("building pins", () => {
  it("puts an exec node's exec pins first", () => {
    const { place } = createProbe();
    const record = place("Record");
    expect(ids(record.state.inputs)).toEqual(["exec", "a", "b"]);
    expect(ids(record.state.outputs)).toEqual(["exec"]);
  });

  it("keeps links of kept pins and drops those of removed pins when a count changes", () => {
    const { graph, place } = createProbe();
    const number = place("Number");
    const inputs = place("Inputs", { count: 3 });
    for (const id of ["in0", "in2"]) graph.connectPins(number.output("out")!, inputs.input(id)!);
    const first = inputs.input("in0");
    const modified = countModified(graph);

    inputs.setProperty("count", 4);
    expect(ids(inputs.state.inputs)).toEqual(["in0", "in1", "in2", "in3"]);
    expect(inputs.input("in0")).toBe(first);
    expect(pinIsConnected(inputs.input("in2")!)).toBe(true);
    expect(pinIsConnected(inputs.input("in3")!)).toBe(false);
    expect(modified.count).toBe(0);

    inputs.setProperty("count", 2);
    expect(ids(inputs.state.inputs)).toEqual(["in0", "in1"]);
    expect(modified.count).toBe(2); // in2 and in3 were disconnected
    expect(graph.connections.get("0:o:out")).toEqual([`${inputs.id}:i:in0`]);

    inputs.setProperty("count", 3);
    expect(pinIsConnected(inputs.input("in2")!)).toBe(false);
  });

  it("replaces a pin whose type changes, unlinked", () => {
    const { graph, place } = createProbe();
    const number = place("Number");
    const typed = place("Typed");
    graph.connectPins(number.output("out")!, typed.input("x")!);
    const before = typed.input("x");
    typed.setProperty("text", true);
    expect(typed.input("x")).not.toBe(before);
    expect(pinIsConnected(typed.input("x")!)).toBe(false);
    expect(typed.output("y")).toBeDefined();
  });

  it("keeps the pins declared before a failing createIO", () => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => undefined);
    const core = new Core();
    const pkg = core.registerPackage(() =>
      new Package({ name: "P" }).createSchema({
        name: "Flaky",
        type: "base",
        properties: { fail: { name: "Fail", type: types.bool } },
        createIO: ({ io, ctx, properties }) => {
          io.dataInput({ id: "a", type: types.int });
          io.dataOutput({ id: "b", type: types.int });
          if (ctx.getProperty(properties.fail)) throw new Error("cannot build");
          io.dataInput({ id: "c", type: types.int });
          io.dataOutput({ id: "d", type: types.int });
          return "built";
        },
        run: () => undefined,
      }),
    );
    const graph = core.project.createGraph();
    const source = graph.createNode({ schema: pkg.schema("Flaky")!, position: { x: 0, y: 0 } });
    const node = graph.createNode({ schema: pkg.schema("Flaky")!, position: { x: 0, y: 0 } });
    graph.connectPins(source.output("d")!, node.input("c")!);
    graph.connectPins(node.output("d")!, source.input("a")!);
    node.setProperty("fail", true);
    expect(ids(node.state.inputs)).toEqual(["a"]);
    expect(ids(node.state.outputs)).toEqual(["b"]);
    expect(pinIsConnected(source.output("d")!)).toBe(false);
    expect(pinIsConnected(source.input("a")!)).toBe(false);
    expect(node.ioReturn).toEqual({ custom: "built", default: undefined });
    expect(errors).toHaveBeenCalled();
    errors.mockRestore();
  });

  it("counts an empty link list as unconnected", () => {
    const { graph, place } = createProbe();
    const number = place("Number");
    graph.connections.set(number.output("out")!.ref, Object.freeze([]));
    expect(pinIsConnected(number.output("out")!)).toBe(false);
  });
});

describe("links stored before their pins exist", () => {
  // The table names pins by text, so a link may be stored before either end is made.
  const cases: [string, "source" | "target"][] = [
    ["the linked node is made later", "target"],
    ["the linking node is made later", "source"],
  ];
  it.each(cases)("take effect when %s", (_name, later) => {
    const { graph, place } = createProbe();
    const first = later === "source" ? place("Record") : place("Number");
    const laterId = graph.idCounter;
    const [sourceId, targetId] = later === "source" ? [laterId, first.id] : [first.id, laterId];
    appendLink(graph.connections, `${sourceId}:o:out`, `${targetId}:i:a`);
    const second = later === "source" ? place("Number") : place("Record");
    const [number, record] = later === "source" ? [second, first] : [first, second];

    expect(pin.dataIn(record, "a").connection().value).toBe(number.output("out"));
    expect(pin.dataOut(number, "out").connections()).toEqual([record.input("a")]);
    graph.disconnectPin(record.input("a")!);
    expect(pinIsConnected(record.input("a")!)).toBe(false);
  });

  it("take effect when a rebuild makes the pin, and end when a rebuild drops it", () => {
    const { graph, place } = createProbe();
    const number = place("Number");
    const other = place("Number");
    const inputs = place("Inputs", { count: 2 });
    // in3 does not exist yet; in1 is named by two outputs, as a hand-edited file may have it.
    appendLink(graph.connections, `${number.id}:o:out`, `${inputs.id}:i:in3`);
    appendLink(graph.connections, `${number.id}:o:out`, `${inputs.id}:i:in1`);
    appendLink(graph.connections, `${other.id}:o:out`, `${inputs.id}:i:in1`);
    expect(
      pin
        .dataOut(number, "out")
        .connections()
        .map((p) => p.id),
    ).toEqual(["in1"]);

    inputs.setProperty("count", 4);
    expect(
      pin
        .dataOut(number, "out")
        .connections()
        .map((p) => p.id),
    ).toEqual(["in3", "in1"]);
    expect(pin.dataIn(inputs, "in3").connection().value).toBe(number.output("out"));

    inputs.setProperty("count", 1);
    expect(pin.dataOut(number, "out").connections()).toEqual([]);
    expect(pin.dataOut(other, "out").connections()).toEqual([]);
  });
});

describe("scope pins", () => {
  function scopes() {
    const core = new Core();
    const declarations: string[] = [];
    const pkg = core.registerPackage(() =>
      new Package({ name: "S" })
        .createSchema({
          name: "Loop",
          type: "base",
          properties: { label: { name: "Label", type: types.string, default: "one" } },
          createIO: ({ io, ctx, properties }) => {
            const label = ctx.getProperty(properties.label);
            return io.scopeOutput({
              id: "body",
              name: label,
              scope: (s) => {
                declarations.push(label);
                s.output({ id: "item", name: label, type: types.int });
              },
            });
          },
          run: () => undefined,
        })
        .createSchema({
          name: "Body",
          type: "base",
          createIO: ({ io }) => {
            const scope = io.scopeInput({ id: "scope" });
            for (const output of scope
              .scope()
              .map((s) => s.outputs)
              .unwrapOr([]))
              io.dataOutput(output);
            return scope;
          },
          run: () => undefined,
        }),
    );
    const graph = core.project.createGraph();
    const place = (name: string): Node => graph.createNode({ schema: pkg.schema(name)!, position: { x: 0, y: 0 } });
    return { graph, place, declarations };
  }

  it("keeps its first definition when declared again", () => {
    const { place, declarations } = scopes();
    const loop = place("Loop");
    loop.setProperty("label", "two");
    expect(declarations).toEqual(["one"]);
    expect(loop.output("body")!.name).toBe("two");
  });

  it("rebuilds the linked node with the scope's outputs while linked", () => {
    const { graph, place } = scopes();
    const loop = place("Loop");
    const body = place("Body");
    expect(ids(body.state.outputs)).toEqual([]);
    expect(pinsCanConnect(loop.output("body")!, body.input("scope")!)).toBe(true);
    graph.connectPins(loop.output("body")!, body.input("scope")!);
    expect(ids(body.state.outputs)).toEqual(["item"]);
    expect(body.ancestor().unwrap()).toBe(loop);
    graph.disconnectPin(body.input("scope")!);
    expect(ids(body.state.outputs)).toEqual([]);
  });
});

describe("wildcard pins", () => {
  it("resolve from a link and check further links against the resolved type", () => {
    const { graph, place } = createProbe();
    const number = place("Number");
    const echo = place("Echo");
    const strings = place("Strings");
    const record = place("Record");
    graph.connectPins(number.output("out")!, echo.input("in")!);
    expect(pin.dataOut(echo, "out").type.toString()).toBe("Wildcard(Int)");
    expect(pinsCanConnect(echo.output("out")!, strings.input("in")!)).toBe(false);
    expect(graph.connectPins(echo.output("out")!, strings.input("in")!)).toBe(false);
    expect(graph.connectPins(echo.output("out")!, record.input("a")!)).toBe(true);
    graph.disconnectPin(echo.input("in")!);
    // The remaining link into an Int input still types it.
    expect(pin.dataOut(echo, "out").type.toString()).toBe("Wildcard(Int)");
    graph.disconnectPin(echo.output("out")!);
    expect(pin.dataOut(echo, "out").type.toString()).toBe("Wildcard");
  });

  it("share one wildcard per id, also when a build asks for the id twice", () => {
    const { graph, place } = createProbe();
    const pkg = graph.core.registerPackage(() =>
      new Package({ name: "Twice" }).createSchema({
        name: "Twice",
        type: "pure",
        properties: { label: { name: "Label", type: types.string } },
        createIO: ({ io, ctx, properties }) => {
          void ctx.getProperty(properties.label);
          const first = io.wildcard("T");
          const second = io.wildcard("T");
          return {
            first,
            second,
            in: io.dataInput({ id: "in", type: types.wildcard(first) }),
            out: io.dataOutput({ id: "out", type: types.wildcard(second) }),
          };
        },
        run: () => undefined,
      }),
    );
    const twice = graph.createNode({ schema: pkg.schema("Twice")!, position: { x: 0, y: 0 } });
    const built = () => (twice.ioReturn as { custom: { first: Wildcard; second: Wildcard } }).custom;
    expect(built().first).toBeInstanceOf(Wildcard);
    expect(built().first).toBe(built().second);
    graph.connectPins(place("Number").output("out")!, twice.input("in")!);
    expect(pin.dataOut(twice, "out").type.toString()).toBe("Wildcard(Int)");
    const before = built().first;
    twice.setProperty("label", "rebuilt");
    expect(built().first).toBe(before);
    expect(built().second).toBe(before);
    expect(pin.dataOut(twice, "out").type.toString()).toBe("Wildcard(Int)");
  });

  it("refuses an int source once a float input typed the wildcard", () => {
    const core = new Core();
    const pkg = core.registerPackage(() =>
      new Package({ name: "F" }).createSchema({
        name: "Float In",
        type: "base",
        createIO: ({ io }) => io.dataInput({ id: "in", type: types.float }),
        run: () => undefined,
      }),
    );
    const { graph, place } = createProbe();
    const echo = place("Echo");
    const floatIn = graph.createNode({ schema: pkg.schema("Float In")!, position: { x: 0, y: 0 } });
    graph.connectPins(echo.output("out")!, floatIn.input("in")!);
    expect(graph.connectPins(place("Number").output("out")!, echo.input("in")!)).toBe(false);
  });

  it("follow a linked pin whose type is replaced", () => {
    const { graph, place } = createProbe();
    const number = place("Number");
    const echo = place("Echo");
    const source = pin.dataOut(number, "out");
    const input = echo.input("in") as DataInput;
    graph.connectPins(source, input);
    const wildcardType = input.type;

    source.type = types.string;
    expect(pin.dataOut(echo, "out").type.toString()).toBe("Wildcard(String)");
    input.type = types.bool;
    expect(pin.dataOut(echo, "out").type.toString()).toBe("Wildcard");
    input.type = wildcardType;
    expect(pin.dataOut(echo, "out").type.toString()).toBe("Wildcard(String)");
    graph.disconnectPin(input);
    expect(pin.dataOut(echo, "out").type.toString()).toBe("Wildcard");
    expect(wildcardType.hasUnconnectedWildcard()).toBe(true);
  });

  it("take a default that fits what the wildcard resolves to", () => {
    const { graph, place } = createProbe();
    const echo = place("Echo");
    const input = echo.input("in") as DataInput;
    expect(input.defaultValue).toBeNull();
    const sources: Record<string, Node> = {};
    const core = graph.project.core;
    const pkg = core.registerPackage(() => {
      const p = new Package({ name: "Src" });
      for (const [name, type] of [
        ["Int", types.int],
        ["String", types.string],
        ["List", types.list(types.int)],
      ] as const) {
        p.createSchema({ name, type: "pure", createIO: ({ io }) => io.dataOutput({ id: "out", type }), run: () => undefined });
      }
      return p;
    });
    for (const name of ["Int", "String", "List"]) sources[name] = graph.createNode({ schema: pkg.schema(name)!, position: { x: 0, y: 0 } });

    // [source, default afterwards]
    const steps: [string, unknown][] = [
      ["Int", 0],
      ["List", null],
      ["Int", 0],
      ["String", ""], // a held 0 does not fit a String input
    ];
    for (const [source, expected] of steps) {
      graph.disconnectPin(input);
      expect(graph.connectPins(sources[source]!.output("out")!, input)).toBe(true);
      expect(input.defaultValue, source).toBe(expected);
    }
    input.setDefaultValue("kept");
    graph.disconnectPin(input);
    expect(input.defaultValue).toBe("kept");
  });
});
