// Hints for every element with a title, drawn by the page itself: inside the window, and gone as
// soon as the pointer leaves their element, the element is pressed or goes away, or the page
// scrolls or takes a key. (The desktop host does not show the web view's own tooltips.)
import { classNames } from "../kit/classNames";
import { placeHint } from "./hintPlacement";

/** How long the pointer rests on an element before its hint shows. */
export const hintDelayMs = 500;

const hintClass = classNames(
  "pointer-events-none fixed left-0 top-0 z-[60] max-w-xs break-words rounded-md border bg-popover px-3 py-1.5",
  "text-sm text-popover-foreground shadow-md",
);

export interface TitleHints {
  destroy(): void;
}

function titledElement(target: EventTarget | null): Element | null {
  return target instanceof Element ? target.closest("[title]") : null;
}

export function createTitleHints(doc: Document): TitleHints {
  const view = doc.defaultView!;
  /** The titled element under the pointer. */
  let trigger: Element | null = null;
  /** A pressed element: it shows no hint again until the pointer has left it. */
  let pressed: Element | null = null;
  let timer: ReturnType<typeof setTimeout> | undefined;
  let hint: HTMLElement | null = null;
  let watcher: MutationObserver | null = null;

  const hide = () => {
    clearTimeout(timer);
    timer = undefined;
    watcher?.disconnect();
    watcher = null;
    hint?.remove();
    hint = null;
  };

  const show = () => {
    timer = undefined;
    const text = trigger?.getAttribute("title");
    if (!trigger?.isConnected || !text) return;
    const shown = trigger;
    hint = doc.createElement("div");
    hint.setAttribute("role", "tooltip");
    hint.className = hintClass;
    hint.textContent = text;
    doc.body.append(hint);
    const place = () => {
      if (!hint) return;
      const box = hint.getBoundingClientRect();
      const at = placeHint(shown.getBoundingClientRect(), box, { width: view.innerWidth, height: view.innerHeight });
      hint.style.transform = `translate(${at.x}px, ${at.y}px)`;
    };
    place();
    // Gone with its element, and following its text.
    watcher = new MutationObserver(() => {
      const now = shown.isConnected ? shown.getAttribute("title") : null;
      if (!now) hide();
      else if (hint && hint.textContent !== now) {
        hint.textContent = now;
        place();
      }
    });
    watcher.observe(doc.body, { childList: true, subtree: true, attributes: true, attributeFilter: ["title"] });
  };

  const onOver = (event: Event) => {
    const element = titledElement(event.target);
    if (element === trigger) return;
    hide();
    trigger = element;
    if (element !== null && element !== pressed) timer = setTimeout(show, hintDelayMs);
  };
  const onOut = (event: Event) => {
    const to = (event as PointerEvent).relatedTarget;
    const left = (element: Element | null) => element !== null && !(to instanceof Node && element.contains(to));
    if (left(pressed)) pressed = null;
    if (left(trigger)) {
      hide();
      trigger = null;
    }
  };
  const onPress = () => {
    hide();
    pressed = trigger;
  };

  const listeners: [EventTarget, string, (event: Event) => void][] = [
    [doc, "pointerover", onOver],
    [doc, "pointerout", onOut],
    [doc, "pointerdown", onPress],
    [doc, "keydown", hide],
    [doc, "wheel", hide],
    [doc, "scroll", hide],
    [doc, "contextmenu", hide],
    [view, "blur", hide],
  ];
  for (const [target, type, listener] of listeners) target.addEventListener(type, listener, { capture: true, passive: true });

  return {
    destroy() {
      hide();
      for (const [target, type, listener] of listeners) target.removeEventListener(type, listener, { capture: true });
    },
  };
}
