import { beforeEach, describe, expect, it, vi } from "vitest";

const bridge = vi.hoisted(() => ({
  invoke: vi.fn(),
  listen: vi.fn(),
  once: vi.fn(),
  emit: vi.fn(),
}));
vi.mock("@kestrolune/bridge", () => bridge);

import { kbMouseCommands, kbMouseEvents } from "../../src/global-mouse-keyboard/plugin";

beforeEach(() => {
  vi.resetAllMocks();
});

describe("kbMouseCommands", () => {
  it.each([
    [
      "simulateKeys",
      () => kbMouseCommands.simulateKeys(["ControlLeft", { Unknown: 92 }], 100),
      "plugin:kb-mouse|simulate_keys",
      { keys: ["ControlLeft", { Unknown: 92 }], holdDuration: 100 },
    ],
    [
      "simulateMouse",
      () => kbMouseCommands.simulateMouse("Right", 0),
      "plugin:kb-mouse|simulate_mouse",
      { button: "Right", holdDuration: 0 },
    ],
    [
      "setMousePosition",
      () => kbMouseCommands.setMousePosition(10, -5, false),
      "plugin:kb-mouse|set_mouse_position",
      { x: 10, y: -5, absolute: false },
    ],
  ])("%s invokes the plugin command with its argument object", async (_name, run, command, args) => {
    bridge.invoke.mockResolvedValue(null);
    await expect(run()).resolves.toBeNull();
    expect(bridge.invoke).toHaveBeenCalledExactlyOnceWith(command, args);
  });

  it("passes the host's rejection on", async () => {
    bridge.invoke.mockRejectedValue("command plugin:kb-mouse|simulate_keys refused argument keys: unknown variant `KeyAA`");
    await expect(kbMouseCommands.simulateKeys(["KeyAA"], 0)).rejects.toMatch(/refused argument keys/);
  });
});

describe("kbMouseEvents", () => {
  it("listens, listens once and emits on the wire names through the global functions", async () => {
    const handler = vi.fn();
    await kbMouseEvents.keyDown.listen(handler);
    await kbMouseEvents.keyUp.once(handler);
    await kbMouseEvents.keyUp.emit({ key: "KeyA", appFocused: false });
    expect(bridge.listen).toHaveBeenCalledWith("plugin:kb-mouse:key-down", handler);
    expect(bridge.once).toHaveBeenCalledWith("plugin:kb-mouse:key-up", handler);
    expect(bridge.emit).toHaveBeenCalledWith("plugin:kb-mouse:key-up", { key: "KeyA", appFocused: false });
  });

  it("binds the same operations to a window when called with one", async () => {
    const window = { listen: vi.fn(), once: vi.fn(), emit: vi.fn() };
    const handler = vi.fn();
    const bound = kbMouseEvents.keyDown(window);
    await bound.listen(handler);
    await bound.once(handler);
    await bound.emit({ key: { Unknown: 92 }, appFocused: false });
    expect(window.listen).toHaveBeenCalledWith("plugin:kb-mouse:key-down", handler);
    expect(window.once).toHaveBeenCalledWith("plugin:kb-mouse:key-down", handler);
    expect(window.emit).toHaveBeenCalledWith("plugin:kb-mouse:key-down", { key: { Unknown: 92 }, appFocused: false });
    expect(bridge.listen).not.toHaveBeenCalled();
  });
});
