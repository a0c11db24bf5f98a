import { createRoot } from "solid-js";
import { afterEach, describe, expect, it, vi } from "vitest";
import { Core, Package, Project, createEventBus, types } from "../src";
import { createProbe } from "./support/probe";

afterEach(() => vi.restoreAllMocks());

describe("packages", () => {
  it("replaces a schema of the same name in place", () => {
    const pkg = new Package({ name: "P" });
    const base = { type: "base" as const, createIO: () => undefined, run: () => undefined };
    pkg
      .createSchema({ name: "A", ...base })
      .createSchema({ name: "B", ...base })
      .createSchema({ name: "A", ...base, properties: { p: { name: "P", type: types.int } } });
    expect([...pkg.schemas.keys()]).toEqual(["A", "B"]);
    expect(pkg.schema("A")!.properties.p!.id).toBe("p");
    expect(pkg.schema("A")!.package).toBe(pkg);
  });

  it("registers types with their package as source", () => {
    const pkg = new Package({ name: "P" });
    const shape = pkg.createEnum("Shape", (e) => [e.variant("Dot")]);
    expect(shape.source).toEqual({ variant: "package", package: "P" });
    expect(pkg.enums.get("Shape")).toBe(shape);
    expect(types.enum(shape).serialize()).toEqual({ variant: "enum", enum: { variant: "package", package: "P", name: "Shape" } });
  });

  it("prints to every subscriber in order until it unsubscribes", () => {
    const core = new Core();
    const seen: string[] = [];
    const stop = core.printSubscribe((t) => seen.push(`1 ${t}`));
    core.printSubscribe((t) => seen.push(`2 ${t}`));
    core.print("a");
    stop();
    core.print("b");
    expect(seen).toEqual(["1 a", "2 a", "2 b"]);
  });

  it("ends event bus listeners with the owner that added them", () => {
    const bus = createEventBus<number>();
    const seen: number[] = [];
    const dispose = createRoot((dispose) => {
      bus.listen((v) => seen.push(v));
      return dispose;
    });
    bus.emit(1);
    dispose();
    bus.emit(2);
    expect(seen).toEqual([1]);
  });
});

describe("event roads", () => {
  it("starts one run per event node, by name and by listener, in registration order", () => {
    const { pkg, calls, listener, place } = createProbe();
    place("On Fire");
    place("Listen");
    place("On Fire");
    pkg.emitEvent({ name: "fire", data: 1 });
    listener.emit("x");
    pkg.emitEvent({ name: "other", data: 2 });
    expect(calls).toEqual(["fire 1", "fire 1", "listen x"]);
  });

  it("moves a node whose event name follows a property", () => {
    const { pkg, calls, place } = createProbe();
    const named = place("On Named");
    pkg.emitEvent({ name: "a", data: null });
    named.setProperty("event", "a");
    pkg.emitEvent({ name: "a", data: null });
    named.setProperty("event", "b");
    pkg.emitEvent({ name: "a", data: null });
    pkg.emitEvent({ name: "b", data: null });
    expect(calls).toEqual(["named", "named"]);
  });

  it("ignores events of an unregistered package and leaves a failing listener silent", () => {
    const { core, calls, listener, failures, place } = createProbe();
    new Package({ name: "Loose" }).emitEvent({ name: "fire", data: 0 });
    core.emitEvent(new Package({ name: "Other" }), { name: "fire", data: 0 });
    failures.listener = true;
    place("Listen");
    place("On Fire");
    listener.emit(1);
    expect(calls).toEqual([]);
  });

  it("stops a deleted node from running", () => {
    const { graph, pkg, calls, listener, place } = createProbe();
    const fire = place("On Fire");
    const listen = place("Listen");
    graph.deleteNode(fire);
    graph.deleteNode(listen);
    pkg.emitEvent({ name: "fire", data: 1 });
    listener.emit(1);
    expect(calls).toEqual([]);
  });
});

describe("load", () => {
  it("swaps the project, with saving disabled during its batch, and only new nodes run", async () => {
    const { core, pkg, calls, listener, place } = createProbe();
    place("On Fire");
    place("Listen");
    const savingDisabled: boolean[] = [];
    const loading = core.load((c) => {
      const project = new Project(c);
      const graph = project.createGraph();
      graph.createNode({ schema: pkg.schema("On Fire")!, position: { x: 0, y: 0 } });
      project.createVariable({ name: "v", type: types.int, value: 1 });
      project.events.listen(() => savingDisabled.push(project.disableSave));
      return project;
    });
    core.project.setVariableValue(0, 2); // still in the load's synchronous work
    await loading;
    core.project.setVariableValue(0, 3);
    expect(savingDisabled).toEqual([true, false]);
    pkg.emitEvent({ name: "fire", data: 5 });
    listener.emit(1);
    expect(calls).toEqual(["fire 5"]);
  });

  it("changes nothing when the factory fails, and ends what it had built", async () => {
    const { core, pkg, calls, listener, place } = createProbe();
    place("On Fire");
    place("Listen");
    const before = core.project;
    await expect(
      core.load((c) => {
        const project = new Project(c);
        const graph = project.createGraph();
        graph.createNode({ schema: pkg.schema("On Fire")!, position: { x: 0, y: 0 } });
        graph.createNode({ schema: pkg.schema("Listen")!, position: { x: 0, y: 0 } });
        throw new Error("bad file");
      }),
    ).rejects.toThrow("bad file");
    expect(core.project).toBe(before);
    pkg.emitEvent({ name: "fire", data: 1 });
    listener.emit(2);
    expect(calls).toEqual(["fire 1", "listen 2"]);
  });
});
