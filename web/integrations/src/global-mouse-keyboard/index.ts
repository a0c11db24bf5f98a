// The "Global Mouse & Keyboard" package: nodes that simulate keys, mouse clicks and cursor
// moves through the kb-mouse host plugin, and event and state nodes for the letter keys as
// the whole desktop sees them.
import { Package, createEventBus, types, type EventBus } from "@kestrolune/engine";
import { createKeyTracker, letterKeys, type LetterKeyEvent } from "./keyTracker";
import { kbMouseCommands, kbMouseEvents, type Button } from "./plugin";

export function createGlobalMouseKeyboardPackage(): Package {
  const buses = new Map<string, EventBus<LetterKeyEvent>>(letterKeys.map((key) => [key, createEventBus<LetterKeyEvent>()]));
  const tracker = createKeyTracker((letter, event) => buses.get(letter)?.emit(event));
  // For the life of the page. Without a host (the editor on its own) there is nothing to hear.
  kbMouseEvents.keyDown.listen((e) => tracker.keyDown(e.payload)).catch(() => undefined);
  kbMouseEvents.keyUp.listen((e) => tracker.keyUp(e.payload)).catch(() => undefined);

  const pkg = new Package({ name: "Global Mouse & Keyboard" });
  const button = pkg.createEnum("Button", (e) => [e.variant("Left"), e.variant("Middle"), e.variant("Right")]);

  pkg.createSchema({
    name: "Emulate Keyboard Input",
    type: "exec",
    createIO: ({ io }) => ({
      keys: io.dataInput({ id: "keys", name: "Keys", type: types.list(types.string) }),
      delay: io.dataInput({ id: "delay", name: "Release Delay", type: types.int }),
    }),
    run: async ({ ctx, io }) => {
      await kbMouseCommands.simulateKeys(ctx.getInput(io.keys), ctx.getInput(io.delay));
    },
  });
  pkg.createSchema({
    name: "Emulate Mouse Input",
    type: "exec",
    createIO: ({ io }) => ({
      button: io.dataInput({ id: "button", name: "Button", type: types.enum(button) }),
      delay: io.dataInput({ id: "delay", name: "Release Delay", type: types.int }),
    }),
    run: async ({ ctx, io }) => {
      await kbMouseCommands.simulateMouse(ctx.getInput(io.button).variant as Button, ctx.getInput(io.delay));
    },
  });
  pkg.createSchema({
    name: "Set Mouse Position",
    type: "exec",
    createIO: ({ io }) => ({
      x: io.dataInput({ id: "x", name: "X", type: types.float }),
      y: io.dataInput({ id: "y", name: "Y", type: types.float }),
      absolute: io.dataInput({ id: "absolute", name: "Absolute", type: types.bool }),
    }),
    run: async ({ ctx, io }) => {
      await kbMouseCommands.setMousePosition(ctx.getInput(io.x), ctx.getInput(io.y), ctx.getInput(io.absolute));
    },
  });

  for (const key of letterKeys) {
    const bus = buses.get(key)!;
    pkg.createSchema({
      name: `${key.slice(3)} Key`,
      type: "event",
      createListener: () => bus,
      createIO: ({ io }) => ({
        pressed: io.execOutput({ id: "pressed", name: "Pressed" }),
        released: io.execOutput({ id: "released", name: "Released" }),
      }),
      run: ({ ctx, io, data }) => ctx.exec(data === "pressed" ? io.pressed : io.released),
    });
  }
  for (const key of letterKeys) {
    pkg.createSchema({
      name: `${key.slice(3)} Key Pressed`,
      type: "pure",
      createIO: ({ io }) => io.dataOutput({ id: "value", type: types.bool }),
      run: ({ ctx, io }) => ctx.setOutput(io, tracker.isHeld(key)),
    });
  }
  return pkg;
}
