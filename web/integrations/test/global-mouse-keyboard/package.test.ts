import { beforeEach, describe, expect, it, vi } from "vitest";
import { Core, type Graph, type Node, type DataInput } from "@kestrolune/engine";

type Handler = (event: { payload: unknown }) => void;
const bridge = vi.hoisted(() => ({
  handlers: new Map<string, Handler>(),
  invoke: vi.fn(),
  listen: vi.fn(),
  once: vi.fn(),
  emit: vi.fn(),
}));
vi.mock("@kestrolune/bridge", () => bridge);

import { createGlobalMouseKeyboardPackage } from "../../src/global-mouse-keyboard";

const packageName = "Global Mouse & Keyboard";

function keyDown(key: unknown, appFocused = false) {
  bridge.handlers.get("plugin:kb-mouse:key-down")!({ payload: { key, appFocused } });
}
function keyUp(key: unknown, appFocused = false) {
  bridge.handlers.get("plugin:kb-mouse:key-up")!({ payload: { key, appFocused } });
}

let core: Core;
let graph: Graph;

beforeEach(() => {
  bridge.handlers.clear();
  bridge.invoke.mockReset().mockResolvedValue(null);
  bridge.listen.mockReset().mockImplementation(async (event: string, handler: Handler) => {
    bridge.handlers.set(event, handler);
    return () => undefined;
  });
  core = new Core();
  core.registerPackage(createGlobalMouseKeyboardPackage);
  graph = core.project.createGraph();
});

function place(name: string, defaults: Record<string, unknown> = {}): Node {
  const node = graph.createNode({ schema: core.schema(packageName, name)!, position: { x: 0, y: 0 } });
  for (const [id, value] of Object.entries(defaults)) (node.input(id) as DataInput).setDefaultValue(value);
  return node;
}
function link(from: Node, output: string, to: Node, input = "exec") {
  if (!graph.connectPins(from.output(output)!, to.input(input)!)) throw new Error("link refused");
}
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("Global Mouse & Keyboard package", () => {
  it("declares its 55 nodes in order, with their pins, and the Button enum", () => {
    const pkg = core.packages.find((p) => p.name === packageName)!;
    const names = [...pkg.schemas.keys()];
    expect(names).toHaveLength(55);
    expect(names.slice(0, 5)).toEqual(["Emulate Keyboard Input", "Emulate Mouse Input", "Set Mouse Position", "A Key", "B Key"]);
    expect(names[28]).toBe("Z Key");
    expect(names.slice(29, 31)).toEqual(["A Key Pressed", "B Key Pressed"]);
    expect(names[54]).toBe("Z Key Pressed");
    expect(pkg.enums.get("Button")!.variants.map((v) => v.name)).toEqual(["Left", "Middle", "Right"]);

    const pins = (node: Node) => ({
      inputs: node.state.inputs.map((p) => [p.id, p.name ?? null]),
      outputs: node.state.outputs.map((p) => [p.id, p.name ?? null]),
    });
    expect(pins(place("Emulate Keyboard Input"))).toEqual({
      inputs: [
        ["exec", null],
        ["keys", "Keys"],
        ["delay", "Release Delay"],
      ],
      outputs: [["exec", null]],
    });
    expect(pins(place("Set Mouse Position")).inputs.map(([id]) => id)).toEqual(["exec", "x", "y", "absolute"]);
    expect(pins(place("Q Key"))).toEqual({
      inputs: [],
      outputs: [
        ["pressed", "Pressed"],
        ["released", "Released"],
      ],
    });
    expect(pins(place("Q Key Pressed"))).toEqual({ inputs: [], outputs: [["value", null]] });
  });

  it("runs a key event node's chain on press, auto-repeat and release", async () => {
    const keyA = place("A Key");
    const onPress = place("Emulate Keyboard Input", { keys: ["ControlLeft", "KeyV"], delay: 100 });
    const onRelease = place("Emulate Mouse Input", { button: { variant: "Right" }, delay: 0 });
    link(keyA, "pressed", onPress);
    link(keyA, "released", onRelease);
    place("B Key"); // another letter's node stays quiet

    keyDown("KeyA");
    keyDown("KeyA"); // auto-repeat
    keyUp("KeyA");
    await settle();
    expect(bridge.invoke.mock.calls).toEqual([
      ["plugin:kb-mouse|simulate_keys", { keys: ["ControlLeft", "KeyV"], holdDuration: 100 }],
      ["plugin:kb-mouse|simulate_keys", { keys: ["ControlLeft", "KeyV"], holdDuration: 100 }],
      ["plugin:kb-mouse|simulate_mouse", { button: "Right", holdDuration: 0 }],
    ]);
  });

  it("ignores presses while the app is focused; a focused release still clears the state", async () => {
    const keyA = place("A Key");
    const move = place("Set Mouse Position", { x: 1, y: 2, absolute: false });
    const held = place("A Key Pressed");
    link(keyA, "released", move);
    link(held, "value", move, "absolute");

    keyDown("KeyA", true);
    await settle();
    expect(bridge.invoke).not.toHaveBeenCalled();

    keyDown("KeyA");
    keyUp("KeyA", true); // leaves the held set, fires nothing
    await settle();
    expect(bridge.invoke).not.toHaveBeenCalled();

    keyDown("KeyA");
    keyUp("KeyA");
    await settle();
    // The state node reads false once the key is up.
    expect(bridge.invoke.mock.calls).toEqual([["plugin:kb-mouse|set_mouse_position", { x: 1, y: 2, absolute: false }]]);
  });

  it("a key state node reads true between press and release", async () => {
    const keyB = place("B Key");
    const move = place("Set Mouse Position", { x: 100, y: 100, absolute: false });
    link(keyB, "pressed", move);
    link(place("A Key Pressed"), "value", move, "absolute");

    keyDown("KeyB");
    await settle();
    keyDown("KeyA");
    keyDown("KeyB");
    await settle();
    keyUp("KeyA");
    keyDown("KeyB");
    await settle();
    expect(bridge.invoke.mock.calls.map(([, args]) => (args as { absolute: boolean }).absolute)).toEqual([false, true, false]);
  });

  it("a rejected command fails the node's run and its chain stops", async () => {
    const keyC = place("C Key");
    const first = place("Set Mouse Position", { x: 1.5, y: 0, absolute: true });
    const second = place("Emulate Keyboard Input", { keys: ["KeyX"], delay: 0 });
    link(keyC, "pressed", first);
    link(first, "exec", second);
    bridge.invoke.mockRejectedValueOnce("command plugin:kb-mouse|set_mouse_position refused argument x: not exact");
    const errors = vi.spyOn(console, "error").mockImplementation(() => undefined);
    keyDown("KeyC");
    await settle();
    await settle();
    expect(bridge.invoke).toHaveBeenCalledTimes(1);
    errors.mockRestore();
  });

  it("lives without a host: listening fails quietly", async () => {
    bridge.listen.mockReset().mockRejectedValue(new Error("the host's page runtime is not loaded"));
    const unhandled = vi.fn();
    process.on("unhandledRejection", unhandled);
    new Core().registerPackage(createGlobalMouseKeyboardPackage);
    await settle();
    process.off("unhandledRejection", unhandled);
    expect(unhandled).not.toHaveBeenCalled();
  });
});
