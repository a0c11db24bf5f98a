// The page's side of the "kb-mouse" host plugin: its wire vocabulary, command wrappers
// and events.
import { invoke } from "@kestrolune/bridge";
import { makePluginEvents } from "../shared/pluginEvents";

/** A physical key: one of the plugin's key names, or an unnamed operating-system key code. */
export type Key = string | { Unknown: number };
/** A mouse button; Unknown n is extra button n. */
export type Button = "Left" | "Right" | "Middle" | { Unknown: number };

export interface KeyDown {
  key: Key;
  appFocused: boolean;
}
export interface KeyUp {
  key: Key;
  appFocused: boolean;
}

export const kbMouseCommands = {
  async simulateKeys(keys: Key[], holdDuration: number): Promise<null> {
    return await invoke<null>("plugin:kb-mouse|simulate_keys", { keys, holdDuration });
  },
  async simulateMouse(button: Button, holdDuration: number): Promise<null> {
    return await invoke<null>("plugin:kb-mouse|simulate_mouse", { button, holdDuration });
  },
  async setMousePosition(x: number, y: number, absolute: boolean): Promise<null> {
    return await invoke<null>("plugin:kb-mouse|set_mouse_position", { x, y, absolute });
  },
};

export const kbMouseEvents = makePluginEvents<{ keyUp: KeyUp; keyDown: KeyDown }>({
  keyUp: "plugin:kb-mouse:key-up",
  keyDown: "plugin:kb-mouse:key-down",
});
