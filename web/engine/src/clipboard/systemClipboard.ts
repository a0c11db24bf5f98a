import type { Graph } from "../model/graph";
import { serializeGraph } from "../project-file/write";
import { serializeClipboardItem, type WrittenClipboardItem } from "./clipboardItem";

interface TextClipboard {
  readText(): Promise<string>;
  writeText(text: string): Promise<void>;
}

function systemClipboard(): TextClipboard {
  const clipboard = (globalThis as { navigator?: { clipboard?: TextClipboard } }).navigator?.clipboard;
  if (clipboard === undefined) throw new Error("No clipboard available");
  return clipboard;
}

export async function readClipboard(): Promise<string> {
  return systemClipboard().readText();
}

export async function writeClipboard(text: string): Promise<void> {
  await systemClipboard().writeText(text);
}

export function graphClipboardItem(graph: Graph): WrittenClipboardItem {
  return { type: "graph", graph: serializeGraph(graph) };
}

/**
 * Puts the item on the clipboard. An item that cannot be encoded rejects before anything is
 * written, so the clipboard keeps its previous text and the caller sees the failure.
 */
export async function copyToClipboard(item: WrittenClipboardItem): Promise<void> {
  const text = serializeClipboardItem(item);
  await writeClipboard(text);
}
