export interface Rect {
  x: number;
  y: number;
  width: number;
  height: number;
}

const CELL = 512;

/**
 * Items by the rectangle they cover, bucketed on a square grid, so finding what lies in the view
 * costs what the view holds and not what the graph holds.
 */
export class SpatialIndex<K> {
  private readonly cells = new Map<string, Set<K>>();
  private readonly placed = new Map<K, { rect: Rect; cells: string[] }>();

  get size(): number {
    return this.placed.size;
  }

  /** The rectangle the item was last placed at. */
  rect(key: K): Rect | undefined {
    return this.placed.get(key)?.rect;
  }

  set(key: K, rect: Rect): void {
    const old = this.placed.get(key);
    if (old && sameRect(old.rect, rect)) return;
    const cells = cellsOf(rect);
    if (old && sameCells(old.cells, cells)) {
      old.rect = { ...rect };
      return;
    }
    if (old) this.unlink(key, old.cells);
    for (const cell of cells) {
      let bucket = this.cells.get(cell);
      if (!bucket) this.cells.set(cell, (bucket = new Set()));
      bucket.add(key);
    }
    this.placed.set(key, { rect: { ...rect }, cells });
  }

  delete(key: K): void {
    const old = this.placed.get(key);
    if (!old) return;
    this.unlink(key, old.cells);
    this.placed.delete(key);
  }

  /** Every item whose rectangle meets `area` (edges touching count). */
  query(area: Rect): Set<K> {
    const found = new Set<K>();
    for (const cell of cellsOf(area)) {
      const bucket = this.cells.get(cell);
      if (!bucket) continue;
      for (const key of bucket) {
        if (found.has(key)) continue;
        if (rectsMeet(this.placed.get(key)!.rect, area)) found.add(key);
      }
    }
    return found;
  }

  private unlink(key: K, cells: string[]): void {
    for (const cell of cells) {
      const bucket = this.cells.get(cell);
      bucket?.delete(key);
      if (bucket?.size === 0) this.cells.delete(cell);
    }
  }
}

/** Whether two rectangles meet (edges touching count), each taken as its mirror if its extent is negative. */
export function rectsMeet(a: Rect, b: Rect): boolean {
  // Called for every item in view on each change, so it allocates nothing.
  const ax = Math.min(a.x, a.x + a.width);
  const ay = Math.min(a.y, a.y + a.height);
  const bx = Math.min(b.x, b.x + b.width);
  const by = Math.min(b.y, b.y + b.height);
  return ax <= bx + Math.abs(b.width) && bx <= ax + Math.abs(a.width) && ay <= by + Math.abs(b.height) && by <= ay + Math.abs(a.height);
}

/** A rectangle with a negative extent covers the same area as its mirror. */
function normal(rect: Rect): Rect {
  return {
    x: Math.min(rect.x, rect.x + rect.width),
    y: Math.min(rect.y, rect.y + rect.height),
    width: Math.abs(rect.width),
    height: Math.abs(rect.height),
  };
}

function cellsOf(rect: Rect): string[] {
  const r = normal(rect);
  const x0 = Math.floor(r.x / CELL);
  const x1 = Math.floor((r.x + r.width) / CELL);
  const y0 = Math.floor(r.y / CELL);
  const y1 = Math.floor((r.y + r.height) / CELL);
  const cells: string[] = [];
  for (let x = x0; x <= x1; x++) for (let y = y0; y <= y1; y++) cells.push(`${x},${y}`);
  return cells;
}

export function sameRect(a: Rect, b: Rect): boolean {
  return a.x === b.x && a.y === b.y && a.width === b.width && a.height === b.height;
}

function sameCells(a: string[], b: string[]): boolean {
  return a.length === b.length && a.every((cell, i) => cell === b[i]);
}
