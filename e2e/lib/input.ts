// Real pointer and key input for the application's page through WebDriver actions: the web
// view receives them as a user's events, so the editor's own handlers run as they would.
import type { Session } from "./webdriver";

export interface Point {
  x: number;
  y: number;
}

type PointerAction =
  | { type: "pointerMove"; x: number; y: number; origin: "viewport"; duration: number }
  | { type: "pointerDown" | "pointerUp"; button: number }
  | { type: "pause"; duration: number };

const elementKey = "element-6066-11e4-a52e-4f735466cecf";

function move(p: Point, duration = 0): PointerAction {
  return { type: "pointerMove", x: Math.round(p.x), y: Math.round(p.y), origin: "viewport", duration };
}

async function pointer(session: Session, actions: PointerAction[]): Promise<void> {
  await session.command("POST", "/actions", {
    actions: [{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions }],
  });
  await session.command("DELETE", "/actions");
}

/** The centre of the first element the selector finds, in viewport coordinates. */
export async function centerOf(session: Session, selector: string): Promise<Point> {
  const box = await session.execute<{ x: number; y: number; width: number; height: number } | null>(
    "const e = document.querySelector(arguments[0]); if (!e) return null; const r = e.getBoundingClientRect(); return { x: r.x, y: r.y, width: r.width, height: r.height };",
    selector,
  );
  if (!box) throw new Error(`no element for ${selector}`);
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

/** Moves the pointer to a point, pressing nothing (a hover). */
export function moveTo(session: Session, p: Point): Promise<void> {
  return pointer(session, [move(p, 50)]);
}

/** A press and release of one button (0 left, 2 right) at a point. */
export function clickAt(session: Session, p: Point, button = 0): Promise<void> {
  return pointer(session, [move(p), { type: "pointerDown", button }, { type: "pause", duration: 30 }, { type: "pointerUp", button }]);
}

/** A left-button drag in steps, so the page sees the pointer leave where it was pressed. */
export function dragBetween(session: Session, from: Point, to: Point): Promise<void> {
  const via = { x: (from.x + to.x) / 2, y: (from.y + to.y) / 2 + 20 };
  return pointer(session, [
    move(from),
    { type: "pointerDown", button: 0 },
    move(via, 100),
    move(to, 100),
    { type: "pause", duration: 30 },
    { type: "pointerUp", button: 0 },
  ]);
}

/** Types text into the first element the selector finds (focusing it first), as key presses. */
export async function typeInto(session: Session, selector: string, text: string): Promise<void> {
  const found = await session.command<Record<string, string>>("POST", "/element", { using: "css selector", value: selector });
  await session.command("POST", `/element/${found[elementKey]}/value`, { text });
}

/** Turns the wheel over a point (positive deltaY scrolls down). */
export async function wheelAt(session: Session, p: Point, deltaX: number, deltaY: number): Promise<void> {
  await session.command("POST", "/actions", {
    actions: [
      {
        type: "wheel",
        id: "wheel",
        actions: [{ type: "scroll", x: Math.round(p.x), y: Math.round(p.y), deltaX, deltaY, origin: "viewport", duration: 0 }],
      },
    ],
  });
  await session.command("DELETE", "/actions");
}

/** WebDriver's codes for keys without a character of their own. */
export const keys = { delete: "\uE017", escape: "\uE00C" } as const;

/** A press and release of one key, sent to whatever has the focus. */
export async function pressKey(session: Session, key: string): Promise<void> {
  await session.command("POST", "/actions", {
    actions: [
      {
        type: "key",
        id: "keyboard",
        actions: [
          { type: "keyDown", value: key },
          { type: "keyUp", value: key },
        ],
      },
    ],
  });
  await session.command("DELETE", "/actions");
}

// WebKit's automation reports a right button's release as a left mouseup without a pointerup, and
// sends Shift+Tab without the key WebKitGTK reports for a real one. Input that must arrive as a
// user's goes through the application's own input plugin, as X events (XTest). Without a window
// manager the page's top-left is the window's; the suites' Xvfb screen (1280x1024) holds it.
const inputPlugin = "(cmd, args) => window.__KALIO_INVOKE__('plugin:kb-mouse|' + cmd, args)";

/** A real click of one button at a point of the page. */
export async function clickOnScreen(session: Session, p: Point, button: "Left" | "Right" = "Left"): Promise<void> {
  const window = await session.windowRect();
  const at = { x: Math.round(window.x + p.x), y: Math.round(window.y + p.y), absolute: true };
  await session.evaluate(inputPlugin, "set_mouse_position", at);
  await session.evaluate(inputPlugin, "simulate_mouse", { button, holdDuration: 30 });
}

/** A real right click at a point of the page. */
export function rightClickOnScreen(session: Session, p: Point): Promise<void> {
  return clickOnScreen(session, p, "Right");
}

/** Real key presses: the keys go down in order, then up (["ShiftLeft", "Tab"] is Shift+Tab). */
export async function pressKeysOnScreen(session: Session, keys: string[]): Promise<void> {
  await session.evaluate(inputPlugin, "simulate_keys", { keys, holdDuration: 30 });
}
