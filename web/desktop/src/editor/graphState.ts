import { z } from "zod";
import type { XY } from "@kestrolune/engine";

export interface SelectionItem {
  type: "node" | "commentBox";
  id: number;
}

/** The view state of one open graph tab. */
export interface GraphState {
  id: number;
  translate: XY;
  scale: number;
  selectedItemIds: SelectionItem[];
}

export function newGraphState(id: number): GraphState {
  return { id, translate: { x: 0, y: 0 }, scale: 1, selectedItemIds: [] };
}

const xySchema = z.object({ x: z.number(), y: z.number() });
const selectionItemSchema = z.object({ type: z.enum(["node", "commentBox"]), id: z.number() });
const storedGraphStateSchema = z.object({
  id: z.number(),
  translate: xySchema.catch({ x: 0, y: 0 }),
  scale: z.number().catch(1),
  selectedItemIds: z.array(selectionItemSchema).optional(),
  // Older saves kept a single selection.
  selectedItemId: selectionItemSchema.nullable().optional(),
});

/**
 * Reads the stored "graph-states" text. Entries in the older single-selection form are converted;
 * entries that cannot be read are dropped rather than failing the whole list.
 */
export function parseGraphStates(text: string | null): GraphState[] {
  if (text === null) return [];
  let raw: unknown;
  try {
    raw = JSON.parse(text);
  } catch {
    return [];
  }
  if (!Array.isArray(raw)) return [];
  const states: GraphState[] = [];
  for (const entry of raw) {
    const parsed = storedGraphStateSchema.safeParse(entry);
    if (!parsed.success) continue;
    const { id, translate, scale, selectedItemIds, selectedItemId } = parsed.data;
    const selection = selectedItemIds ?? (selectedItemId ? [selectedItemId] : []);
    states.push({ id, translate, scale, selectedItemIds: selection });
  }
  return states;
}

export function parseCurrentGraphIndex(text: string | null): number {
  if (text === null) return 0;
  try {
    const value: unknown = JSON.parse(text);
    return typeof value === "number" && Number.isInteger(value) && value >= 0 ? value : 0;
  } catch {
    return 0;
  }
}
