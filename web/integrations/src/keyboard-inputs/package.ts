// The "Keyboard Inputs" package: the letter keys A to Z as the page sees them while the
// application window has the keyboard.
import { Package, types } from "@kestrolune/engine";
import { createPressedLetters, letters, type LetterEvent, type LetterState } from "./pressedLetters";

const eventName = (letter: string) => `${letter}-key`;

export function createKeyboardInputsPackage(): Package {
  const pkg = new Package({ name: "Keyboard Inputs" });
  const pressed = createPressedLetters();
  const emit = (events: LetterEvent[]) => {
    for (const { letter, state } of events) pkg.emitEvent({ name: eventName(letter), data: { state } });
  };
  // For the life of the page. The window's capture phase comes before every element, so keys
  // typed into the editor's own fields (which stop them at the field) are heard too.
  if (typeof window !== "undefined") {
    const capture = { capture: true };
    window.addEventListener("keydown", (e) => emit(pressed.keyDown(e.key, e.code)), capture);
    window.addEventListener("keyup", (e) => emit(pressed.keyUp(e.key, e.code)), capture);
    // Keys let go while another window has the keyboard never reach the page.
    window.addEventListener("blur", () => emit(pressed.blur()));
  }

  for (const letter of letters) {
    pkg.createEventSchema({
      name: `${letter.toUpperCase()} Key`,
      event: eventName(letter),
      createIO: ({ io }) => ({
        pressed: io.execOutput({ id: "pressed", name: "Pressed" }),
        released: io.execOutput({ id: "released", name: "Released" }),
      }),
      run: ({ ctx, io, data }) => ctx.exec((data as { state: LetterState }).state === "pressed" ? io.pressed : io.released),
    });
  }
  for (const letter of letters) {
    pkg.createSchema({
      name: `${letter.toUpperCase()} Key Pressed`,
      type: "pure",
      createIO: ({ io }) => io.dataOutput({ id: "value", type: types.bool }),
      run: ({ ctx, io }) => ctx.setOutput(io, pressed.has(letter)),
    });
  }
  return pkg;
}
