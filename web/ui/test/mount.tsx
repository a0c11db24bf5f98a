import { render } from "solid-js/web";
import type { JSX } from "solid-js";

/** Renders into a fresh container in the document; `dispose` unmounts and removes it. */
export function mount(view: () => JSX.Element) {
  const container = document.createElement("div");
  document.body.append(container);
  const unmount = render(view, container);
  return {
    container,
    dispose() {
      unmount();
      container.remove();
    },
  };
}

export function typeInto(input: HTMLInputElement, text: string) {
  input.value = text;
  input.dispatchEvent(new InputEvent("input", { bubbles: true, data: text }));
}

export function commitInput(input: HTMLInputElement, text: string) {
  typeInto(input, text);
  input.dispatchEvent(new Event("change", { bubbles: true }));
}

export function key(target: Element, type: "keydown" | "keyup", k: string) {
  const event = new KeyboardEvent(type, { key: k, bubbles: true, cancelable: true });
  target.dispatchEvent(event);
  return event;
}
