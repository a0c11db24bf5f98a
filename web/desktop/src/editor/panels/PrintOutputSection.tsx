import { createMemo, createSignal, For, onCleanup, onMount } from "solid-js";
import { SearchField, XIcon } from "@kestrolune/ui";
import { FOCUS_COLOUR } from "../nodeColours";
import { PanelSection } from "./PanelSection";
import { highlightParts, visibleRows, type PrintEntry } from "./printOutput";
import { filterByQuery } from "./wordFilter";

const ROW_HEIGHT = 40;

export interface PrintOutputSectionProps {
  /** Subscribes to the core's printed texts; returns the unsubscribe. */
  subscribe: (listener: (text: string) => void) => () => void;
}

/**
 * The texts printed by runs, newest first. Texts come from outside (chat, HTTP replies), so they are
 * only ever put into text nodes; the list is unbounded, so only the rows in view are rendered.
 */
export function PrintOutputSection(props: PrintOutputSectionProps) {
  // Kept oldest first and appended in place: copying the list on every print would make a long
  // stream quadratic. The version signal tells readers it changed.
  let entries: PrintEntry[] = [];
  const [version, setVersion] = createSignal(0);
  const bump = () => setVersion((v) => v + 1);
  // A burst of prints (a loop in a graph) redraws the list once, after the burst.
  let redrawQueued = false;
  const queueRedraw = () => {
    if (redrawQueued) return;
    redrawQueued = true;
    queueMicrotask(() => {
      redrawQueued = false;
      bump();
    });
  };
  const [search, setSearch] = createSignal("");
  const [scrollTop, setScrollTop] = createSignal(0);
  const [viewportHeight, setViewportHeight] = createSignal(250);

  onMount(() => {
    const unsubscribe = props.subscribe((value) => {
      entries.push({ value, timestamp: new Date() });
      queueRedraw();
    });
    onCleanup(unsubscribe);
  });

  // Newest first; without a search every entry is shown, so no filtered copy is made.
  const matching = createMemo((): { length: number; at: (index: number) => PrintEntry } => {
    version();
    const query = search();
    const list = query.trim() === "" ? entries : filterByQuery(entries, query, (entry) => entry.value);
    return { length: list.length, at: (index) => list[list.length - 1 - index]! };
  });
  const rowWindow = createMemo(() => visibleRows(scrollTop(), viewportHeight(), ROW_HEIGHT, matching().length));
  const shown = createMemo(() => {
    const { start, end } = rowWindow();
    const list = matching();
    // The entries themselves, so a new print adds one row instead of redrawing every row.
    const rows: PrintEntry[] = [];
    for (let index = start; index < end; index++) rows.push(list.at(index));
    return rows;
  });

  // The list exists only while the section is open, so it is measured each time it appears.
  const watchViewport = (viewport: HTMLDivElement) => {
    setScrollTop(0);
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(() => setViewportHeight(viewport.clientHeight));
    observer.observe(viewport);
    onCleanup(() => observer.disconnect());
  };

  return (
    <PanelSection title="Print Output">
      <div class="flex gap-1 p-1">
        <SearchField value={search()} onInput={(e) => setSearch(e.currentTarget.value)} />
        <button
          type="button"
          title="Clear"
          class="px-1 hover:bg-neutral-700"
          onClick={() => {
            entries = [];
            bump();
          }}
        >
          <XIcon class="size-4" />
        </button>
      </div>
      <div
        ref={watchViewport}
        class="relative flex-1 overflow-y-auto"
        onScroll={(e) => setScrollTop(e.currentTarget.scrollTop)}
        data-print-list
      >
        <div style={{ height: `${matching().length * ROW_HEIGHT}px` }} />
        <For each={shown()}>
          {(entry, offset) => (
            <div
              class="absolute right-0 left-0 overflow-hidden px-2 text-xs"
              style={{ top: `${(rowWindow().start + offset()) * ROW_HEIGHT}px`, height: `${ROW_HEIGHT}px` }}
              data-print-entry
            >
              <div class="text-neutral-400">{entry.timestamp.toLocaleTimeString()}</div>
              <div class="truncate">
                <For each={highlightParts(entry.value, search())}>
                  {(part) => (part.marked ? <mark style={{ background: FOCUS_COLOUR, color: "black" }}>{part.text}</mark> : part.text)}
                </For>
              </div>
            </div>
          )}
        </For>
      </div>
    </PanelSection>
  );
}
