import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { saveScreenshot, startApp, type RunningApp } from "../lib/app";
import { centerOf, dragBetween, wheelAt, type Point } from "../lib/input";
import { startKeyProbe, type KeyProbe } from "../lib/keyProbe";
import { projectText, startWithProject } from "../lib/storedProject";
import { until } from "../lib/until";

// The canvas mounts node views only near the view. Nodes far to the right are not there when the
// project opens; once panned into view they must flash when they run and take a dragged link at
// their pins' real places.
let app: RunningApp;
let probe: KeyProbe;

const FAR = 3000;
const graph = projectText(
  "Far Prints",
  [
    { id: 1, package: "Global Mouse & Keyboard", schema: "A Key", position: [0, 0] },
    { id: 2, package: "Utils", schema: "Print", position: [FAR, 0], defaultValues: { input: "far" } },
    { id: 3, package: "Utils", schema: "Print", position: [FAR + 300, 150] },
  ],
  [[1, "pressed", 2, "exec"]],
);

const mounted = (node: number) => app.session.execute<boolean>(`return document.querySelector('[data-node="${node}"]') !== null`);
const pin = (node: number, side: "input" | "output", id: string) => `[data-node="${node}"] [data-pin-side="${side}"][data-pin="${id}"]`;

beforeAll(async () => {
  app = await startApp();
  probe = await startKeyProbe();
  await startWithProject(app, "Far Prints", graph, {
    "left-sidebar": JSON.stringify({ width: 250, open: false }),
    "right-sidebar": JSON.stringify({ width: 250, open: false }),
  });
  await until(
    () => mounted(1),
    (shown) => shown,
    "the first node's view",
    20_000,
  );
}, 180_000);

afterAll(async () => {
  await probe?.stop();
  await app?.dispose();
});

describe("nodes that scroll into the view after the canvas mounted", () => {
  it("are not built until they come near the view, and are once panned to", async () => {
    expect(await mounted(2)).toBe(false);
    const canvas = await centerOf(app.session, '[data-testid="graph-canvas"]');
    // Plain wheel turns pan by their deltas in graph units.
    await until(
      async () => {
        if (!(await mounted(3))) await wheelAt(app.session, canvas, 400, 0);
        return mounted(3);
      },
      (shown) => shown,
      "the far nodes' views",
      60_000,
    );
    // Bring both far nodes fully on screen, in small steps whatever the wheel's scale.
    const edges = () =>
      app.session.execute<{ right: number; left: number }>(
        `const c = document.querySelector('[data-testid="graph-canvas"]').getBoundingClientRect();
         return {
           right: document.querySelector('[data-node="3"]').getBoundingClientRect().right - c.right,
           left: document.querySelector('[data-node="2"]').getBoundingClientRect().left - c.left,
         };`,
      );
    await until(
      async () => {
        if ((await edges()).right > -20) await wheelAt(app.session, canvas, 60, 0);
        return edges();
      },
      (e) => e.right <= -20,
      "the far nodes on screen",
      60_000,
    );
    expect((await edges()).left).toBeGreaterThanOrEqual(0);
    expect(await mounted(2)).toBe(true);
  });

  it("flashes a scrolled-in node when it runs", async () => {
    // Record the header's opacity changes in the page, so a 200 ms flash is not missed between polls.
    await app.session.execute(`
      window.__flashes = [];
      const header = document.querySelector('[data-node-header="2"]');
      new MutationObserver(() => window.__flashes.push([header.style.opacity, performance.now()])).observe(header, { attributes: true, attributeFilter: ["style"] });
    `);
    let polls = 0;
    const flashes = await until(
      () => {
        if (polls++ % 10 === 0) probe.tap("a");
        return app.session.execute<[string, number][]>("return window.__flashes");
      },
      (seen) => seen.length >= 2,
      "the node's flash",
    );
    expect(flashes[0]?.[0]).toBe("0.5");
    expect(flashes[1]?.[0]).toBe("1");
    // The dimming is undone by a timer; under load the observer may see the dimming late, so
    // only the order is checked, not the flash's length.
    expect(flashes[1]![1]).toBeGreaterThan(flashes[0]![1]);
  });

  it("links a pin dragged between two scrolled-in nodes and draws the link at the pins", async () => {
    const from: Point = await centerOf(app.session, pin(2, "output", "exec"));
    const to: Point = await centerOf(app.session, pin(3, "input", "exec"));
    await dragBetween(app.session, from, to);
    const links = await until(
      () =>
        app.session.execute<{ from: { node: number; output: string }; to: { node: number; input: string } }[]>(
          "return JSON.parse(localStorage.getItem('project')).graphs[0].connections",
        ),
      (all) => all.some((link) => link.from.node === 2 && link.to.node === 3),
      "the saved link",
      20_000,
    );
    expect(links.filter((link) => link.from.node === 2)).toEqual([{ from: { node: 2, output: "exec" }, to: { node: 3, input: "exec" } }]);
    // The curve leaves the output glyph and reaches the input glyph: the link layer is painted
    // just right of one and just left of the other.
    const painted = (p: Point, dx: number) =>
      app.session.execute<number>(
        `const [x, y] = arguments;
         const layer = document.querySelector('[data-testid="link-layer"]');
         const box = layer.getBoundingClientRect();
         const ratio = layer.width / box.width;
         return layer.getContext("2d").getImageData(Math.round((x - box.left) * ratio), Math.round((y - box.top) * ratio), 1, 1).data[3];`,
        p.x + dx,
        p.y,
      );
    await until(
      () => painted(from, 10),
      (alpha) => alpha > 0,
      "the link beside the output",
      10_000,
    );
    expect(await painted(to, -10)).toBeGreaterThan(0);
    await saveScreenshot(app.session, "editor-scrolled-in");
  });
});
