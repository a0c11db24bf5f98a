// What the application's window shows, read from the X server: whether a box of it is drawn in
// a colour of the page's, seen without sending the page anything while it is watched.
import type { Session } from "./webdriver";
import { until } from "./until";
import { windowImage, type WindowImage } from "./x11";

export interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

/**
 * The colour (0xRRGGBB) the page draws for a background: the element's the selector finds, or,
 * with `classes`, an element's with these classes (one that is not shown yet).
 */
export function backgroundOf(session: Session, of: { selector: string } | { classes: string }): Promise<number> {
  return session.execute<number>(
    `const [selector, classes] = arguments;
     let colour = "";
     if (selector) colour = getComputedStyle(document.querySelector(selector)).backgroundColor;
     else {
       const probe = document.createElement("div");
       probe.className = classes;
       document.body.append(probe);
       colour = getComputedStyle(probe).backgroundColor;
       probe.remove();
     }
     const pen = document.createElement("canvas").getContext("2d");
     pen.fillStyle = colour;
     pen.fillRect(0, 0, 1, 1);
     const [r, g, b] = pen.getImageData(0, 0, 1, 1).data;
     return (r << 16) | (g << 8) | b;`,
    "selector" in of ? of.selector : null,
    "classes" in of ? of.classes : null,
  );
}

/** The share of a box's pixels (every fourth in each direction) within 2 of the colour in every channel. */
export function shareOf(image: WindowImage, box: Box, colour: number): number {
  const near = (pixel: number) => [16, 8, 0].every((shift) => Math.abs(((pixel >> shift) & 255) - ((colour >> shift) & 255)) <= 2);
  let seen = 0;
  let matching = 0;
  for (let y = Math.max(0, box.y); y < Math.min(image.height, box.y + box.height); y += 4) {
    for (let x = Math.max(0, box.x); x < Math.min(image.width, box.x + box.width); x += 4) {
      seen++;
      if (near(image.rgb(x, y))) matching++;
    }
  }
  return seen === 0 ? 0 : matching / seen;
}

/**
 * Waits, looking only at the X server, until the window shows the box in the colour at least to
 * the given share (or, with `gone`, below a tenth). Answers the milliseconds it took.
 */
export async function untilDrawn(
  windowId: string,
  box: Box,
  colour: number,
  what: string,
  options: { share?: number; gone?: boolean } = {},
): Promise<number> {
  const started = performance.now();
  const wanted = options.share ?? 0.5;
  await until(
    () => shareOf(windowImage(windowId), box, colour),
    (share) => (options.gone ? share < 0.1 : share >= wanted),
    what,
    10_000,
    20,
  );
  return performance.now() - started;
}
