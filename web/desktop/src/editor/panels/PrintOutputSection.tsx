import { createMemo, createSignal, For, onCleanup, onMount, Show } from "solid-js";
import { writeClipboard } from "@kestrolune/engine";
import { SearchField, XIcon } from "@kestrolune/ui";
import { FOCUS_COLOUR } from "../nodeColours";
import { PanelSection } from "./PanelSection";
import { highlightParts, visibleRows } from "./printOutput";
import { createPrintLog, type PrintEntry } from "./printLog";
import { filterByQuery } from "./wordFilter";

/**
 * Every row is two lines high, the header and the text's beginning, neither of which wraps, so
 * the list can place any row by its index alone.
 */
const ROW_HEIGHT = 40;

/** The counts of the note beside a row whose text is cut; " characters" follows. */
const cutCounts = (entry: PrintEntry) => `${entry.shown.length.toLocaleString("en")} of ${entry.length.toLocaleString("en")}`;

export interface PrintOutputSectionProps {
  /** Subscribes to the core's printed texts; returns the unsubscribe. */
  subscribe: (listener: (text: string) => void) => () => void;
}

/**
 * The texts printed by runs, newest first. Texts come from outside (chat, HTTP replies), so they are
 * only ever put into text nodes, and a row shows the beginning of a long one (its whole text is
 * copied by the row's button); the list may be long, so only the rows in view are rendered.
 */
export function PrintOutputSection(props: PrintOutputSectionProps) {
  // Kept oldest first and appended in place: copying the list on every print would make a long
  // stream quadratic. The version signal tells readers it changed.
  const log = createPrintLog();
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
      log.add(value, new Date());
      queueRedraw();
    });
    onCleanup(unsubscribe);
  });

  // Newest first; without a search every entry is shown, so no filtered copy is made. The search
  // reads the shown beginning, so a huge text costs no more than a short one.
  const matching = createMemo((): { length: number; at: (index: number) => PrintEntry } => {
    version();
    const query = search();
    if (query.trim() === "") return { length: log.size(), at: (index) => log.newest(index) };
    const list = filterByQuery(log.entries(), query, (entry) => entry.shown);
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
            log.clear();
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
              {/* One line at any panel width, nothing drawn over anything else. The word
                  "characters" takes only the room left over (the hint holds the whole note), so
                  the counts and Copy keep their size, and the time gives way only when even
                  they do not fit (a long local time format in the narrowest panel). */}
              <div class="flex whitespace-nowrap text-neutral-400">
                <span class="mr-1 min-w-0 overflow-hidden text-ellipsis">{entry.timestamp.toLocaleTimeString()}</span>
                <Show when={entry.length > entry.shown.length}>
                  <span class="contents" title={`${cutCounts(entry)} characters`} data-print-length>
                    <span class="shrink-0">{cutCounts(entry)}</span>
                    <span class="w-0 max-w-fit grow overflow-hidden text-ellipsis whitespace-pre"> characters</span>
                  </span>
                  <Show when={log.holdsWhole(entry)}>
                    <button
                      type="button"
                      title="Copy whole text"
                      class="ml-1 shrink-0 hover:text-white"
                      onClick={() => void writeClipboard(entry.text).catch(() => {})}
                    >
                      Copy
                    </button>
                  </Show>
                </Show>
              </div>
              <div class="truncate">
                <For each={highlightParts(entry.shown, search())}>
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
