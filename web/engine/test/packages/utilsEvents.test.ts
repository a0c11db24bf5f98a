import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { Core, Project, loadProjectText, type DataInput, type ExecOutput } from "../../src";
import { customEventsPackage } from "../../src/packages/custom-events";
import { jsonPackage } from "../../src/packages/json";
import { utilsPackage } from "../../src/packages/utils";
import { parseDate } from "../../src/packages/utils/dateParse";
import { createOneNodeHarness } from "../support/oneNode";

const settle = async () => {
  for (let i = 0; i < 10; i++) await Promise.resolve();
};

describe("Date Parse in a zone west of UTC", () => {
  const zone = process.env.TZ;
  beforeAll(() => {
    process.env.TZ = "America/New_York";
    expect(new Date(2024, 0, 1).getTimezoneOffset()).toBe(300);
  });
  afterAll(() => {
    if (zone === undefined) delete process.env.TZ;
    else process.env.TZ = zone;
  });

  it.each([
    // A date alone is UTC; a date and time without an offset is local.
    ["2024-01-02", Date.UTC(2024, 0, 2)],
    ["2024-01", Date.UTC(2024, 0, 1)],
    ["2024", Date.UTC(2024, 0, 1)],
    ["2024-01-02T03:04", Date.UTC(2024, 0, 2, 8, 4)],
    ["2024-07-02T03:04:05.678", Date.UTC(2024, 6, 2, 7, 4, 5, 678)],
    ["2024-01-02T03:04:05Z", Date.UTC(2024, 0, 2, 3, 4, 5)],
    ["2024-01-02T03:04:05+02:00", Date.UTC(2024, 0, 2, 1, 4, 5)],
    ["+002024-01-02", Date.UTC(2024, 0, 2)],
    ["Tue Jan 02 2024 03:04:05 GMT-0500 (Eastern Standard Time)", Date.UTC(2024, 0, 2, 8, 4, 5)],
    ["Tue, 02 Jan 2024 03:04:05 GMT", Date.UTC(2024, 0, 2, 3, 4, 5)],
    ["2024-13-01", NaN],
    ["2024-01-02 03:04", NaN],
    ["January 2, 2024", NaN],
    ["", NaN],
  ])("%j", (text, expected) => {
    expect(parseDate(text)).toBe(expected);
  });
});

describe("string-named events", () => {
  // A receiver reads its Event Name from the input's default, as the user types it on the node.
  it("a receiver runs only for emissions of its own, non-empty name", async () => {
    const bench = createOneNodeHarness([utilsPackage]);
    const printed: string[] = [];
    bench.core.printSubscribe((text) => printed.push(text));
    for (const name of ["a", "b", ""]) {
      const receiver = bench.node("Utils", "Custom Event");
      (receiver.input("inName") as DataInput).setDefaultValue(name);
      const print = bench.node("Utils", "Print");
      bench.graph.connectPins(receiver.output("exec") as ExecOutput, print.input("exec")!);
      bench.graph.connectPins(receiver.output("eventKey") as never, print.input("input")!);
    }
    const returned = bench.node("Utils", "Custom Event Return");
    (returned.input("inName") as DataInput).setDefaultValue("a");

    for (const [name, text] of [
      ["b", "to b"],
      ["a", "to a"],
      ["", "to nobody"],
    ]) {
      await bench.run(bench.node("Utils", "Emit Custom Event"), { event: name, string: text });
    }
    await settle();
    expect(printed).toEqual(["to b", "to a"]);
  });
});

describe("Kestrolune Started", () => {
  afterEach(() => {
    vi.useRealTimers();
  });

  it("fires once, 5 s after the package is made, in the project loaded then only", async () => {
    vi.useFakeTimers();
    const core = new Core();
    core.registerPackage(utilsPackage);
    const printed: string[] = [];
    core.printSubscribe((text) => printed.push(text));
    const startedProject = (label: string) => (c: Core) => {
      const project = new Project(c);
      const graph = project.createGraph();
      const started = graph.createNode({ schema: c.schema("Utils", "Kestrolune Started")!, position: { x: 0, y: 0 } });
      const print = graph.createNode({ schema: c.schema("Utils", "Print")!, position: { x: 0, y: 0 } });
      graph.connectPins(started.output("exec") as ExecOutput, print.input("exec")!);
      (print.input("input") as DataInput).setDefaultValue(label);
      return project;
    };
    await core.load(startedProject("first"));
    await vi.advanceTimersByTimeAsync(4999);
    await core.load(startedProject("second"));
    expect(printed).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    await settle();
    expect(printed).toEqual(["second"]);
    await core.load(startedProject("third"));
    await vi.advanceTimersByTimeAsync(60_000);
    await settle();
    expect(printed).toEqual(["second"]);
  });
});

describe("a project run through the core", () => {
  it("a custom event carries text into Parse JSON, whose result is printed", async () => {
    vi.useFakeTimers();
    try {
      const core = new Core();
      core.registerPackage(jsonPackage);
      core.registerPackage(utilsPackage);
      core.registerPackage(customEventsPackage);
      const printed: string[] = [];
      core.printSubscribe((text) => printed.push(text));
      const node = (id: number, pkg: string, schema: string, extra: object = {}) => ({
        id,
        name: "",
        position: { x: 0, y: 0 },
        schema: { package: pkg, id: schema },
        defaultValues: {},
        ...extra,
      });
      const link = (from: number, output: string, to: number, input: string) => ({ from: { node: from, output }, to: { node: to, input } });
      const project = {
        name: "Events",
        graphIdCounter: 2,
        graphs: [
          {
            id: 0,
            name: "Receiver",
            nodeIdCounter: 4,
            nodes: {
              0: node(0, "Custom Events", "Custom Event", { properties: { event: "0" } }),
              1: node(1, "JSON", "Parse JSON"),
              2: node(2, "Utils", "Stringify JSON"),
              3: node(3, "Utils", "Print"),
            },
            commentBoxes: [],
            variables: [],
            connections: [
              link(0, "", 1, "exec"),
              link(0, "0:0", 1, "in"),
              link(1, "exec", 3, "exec"),
              link(1, "out", 2, "in"),
              link(2, "string", 3, "input"),
            ],
          },
          {
            id: 1,
            name: "Emitter",
            nodeIdCounter: 2,
            nodes: {
              0: node(0, "Utils", "Kestrolune Started"),
              1: node(1, "Custom Events", "Emit Custom Event", {
                properties: { event: "0" },
                defaultValues: { "0:0": '{"b": [1, null], "2": true}' },
              }),
            },
            commentBoxes: [],
            variables: [],
            connections: [link(0, "exec", 1, "execIn")],
          },
        ],
        customEventIdCounter: 1,
        customEvents: [{ id: 0, name: "Payload", fields: [{ id: 0, name: "text", type: "string" }], fieldIdCounter: 1 }],
        customTypeIdCounter: 0,
        customStructs: [],
        idCounter: 0,
        variables: [],
        resources: [],
      };
      await loadProjectText(core, JSON.stringify(project));
      await vi.advanceTimersByTimeAsync(5000);
      await settle();
      expect(printed).toEqual(['{"2":true,"b":[1,null]}']);
    } finally {
      vi.useRealTimers();
    }
  });
});
