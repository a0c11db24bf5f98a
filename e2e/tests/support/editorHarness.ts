import type { Page } from "playwright-core";

/** What the editor harness page reports of each graph it shows. */
export interface GraphSummary {
  name: string;
  nodes: { id: number; name: string; x: number; y: number }[];
  links: [string, string[]][];
  boxes: { id: number; text: string; x: number; y: number }[];
}

export interface Point {
  x: number;
  y: number;
}

/** Readers and pointer moves on the editor harness page; `page` is read at each call. */
export function editorHarness(page: () => Page) {
  const graphs = () => page().evaluate(() => (window as unknown as { editorSummary: () => GraphSummary[] }).editorSummary());
  return {
    graphs,
    summary: async (graph = 0) => (await graphs())[graph]!,
    /** The centre of the element, in client coordinates. */
    center: async (selector: string): Promise<Point> => {
      const box = (await page().locator(selector).boundingBox())!;
      return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
    },
    /** A client point at the given offset from the canvas's top-left (the seeded graph is unpanned). */
    onCanvas: async (x: number, y: number): Promise<Point> => {
      const box = (await page().locator('[data-testid="graph-canvas"]').boundingBox())!;
      return { x: box.x + x, y: box.y + y };
    },
    rightClick: async (p: Point) => {
      await page().mouse.move(p.x, p.y);
      await page().mouse.down({ button: "right" });
      await page().mouse.up({ button: "right" });
    },
  };
}
