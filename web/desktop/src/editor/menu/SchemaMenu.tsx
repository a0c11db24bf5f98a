import { createEffect, createMemo, createSignal, For, on, onMount } from "solid-js";
import { ReactiveSet } from "@solid-primitives/set";
import type { AnyPin, Schema, XY } from "@kestrolune/engine";
import { useEditor } from "../context";
import type { GraphState } from "../graphState";
import { nodeHeaderColour } from "../nodeColours";
import { listMenu, moveHighlight } from "./menuList";
import { MENU_SIZE, menuKeyOf, placeMenu, type Area } from "./menuPlacement";
import { heldPinOf, pinSummaries, suggestedPin } from "./pinSummary";

export interface SchemaMenuProps {
  graph: GraphState;
  /** Where the menu was asked for, relative to the editor's top-left. */
  position: XY;
  /** The window's area in the same coordinates: the menu stays inside it. Unbounded when not given. */
  within?: Area;
  suggestion?: { pin: AnyPin };
  onClose(): void;
  onCreateCommentBox(): void;
  onSchemaClicked(schema: Schema, suggestion: { pin: number } | undefined): void;
}

type MenuItem =
  | { kind: "commentBox" }
  | { kind: "package"; name: string; open: boolean }
  | { kind: "schema"; schema: Schema; suggestion: number | undefined };

/** How long after a key moved the highlight the pointer may not move it (the list scrolls under it). */
const POINTER_PAUSE_MS = 2;

/** Scrolls the list alone (never the editor around it) so that the item sits in its middle. */
function centreInList(list: HTMLElement, item: HTMLElement): void {
  const listBox = list.getBoundingClientRect();
  const itemBox = item.getBoundingClientRect();
  list.scrollTop += itemBox.top + itemBox.height / 2 - (listBox.top + listBox.height / 2);
}

export function SchemaMenu(props: SchemaMenuProps) {
  const ctx = useEditor();
  const [search, setSearch] = createSignal("");
  const [highlight, setHighlight] = createSignal<number>();
  // Packages whose open flag differs from the default; cleared whenever the default changes.
  const toggled = new ReactiveSet<string>();
  let searchField: HTMLInputElement | undefined;
  let list: HTMLDivElement | undefined;
  let keyMovedAt = -Infinity;

  const openByDefault = () => props.suggestion !== undefined || search() !== "";
  createEffect(on(openByDefault, () => toggled.clear(), { defer: true }));
  createEffect(on(search, () => setHighlight(undefined), { defer: true }));

  const listed = createMemo(() => {
    const packages = ctx.core.packages.map((pkg) => ({ name: pkg.name, schemas: [...pkg.schemas.values()] }));
    const held = props.suggestion && heldPinOf(props.suggestion.pin);
    const suggest = held && ((schema: Schema) => (schema.type === undefined ? undefined : suggestedPin(held, pinSummaries.get(schema))));
    return listMenu(packages, search(), suggest);
  });

  const items = createMemo<MenuItem[]>(() => {
    const result: MenuItem[] = [];
    const menu = listed();
    if (menu.showCommentBox) result.push({ kind: "commentBox" });
    for (const pkg of menu.packages) {
      const open = openByDefault() !== toggled.has(pkg.name);
      result.push({ kind: "package", name: pkg.name, open });
      if (open) for (const entry of pkg.schemas) result.push({ kind: "schema", schema: entry.schema, suggestion: entry.suggestion });
    }
    return result;
  });

  const activate = (item: MenuItem) => {
    if (item.kind === "commentBox") props.onCreateCommentBox();
    else if (item.kind === "package") {
      if (toggled.has(item.name)) toggled.delete(item.name);
      else toggled.add(item.name);
    } else props.onSchemaClicked(item.schema, item.suggestion === undefined ? undefined : { pin: item.suggestion });
  };

  const moveByKey = (direction: 1 | -1) => {
    const next = moveHighlight(highlight(), items().length, direction);
    setHighlight(next);
    keyMovedAt = performance.now();
    const item = next === undefined ? null : list?.querySelector<HTMLElement>(`[data-menu-index="${next}"]`);
    if (list && item) centreInList(list, item);
  };

  const onKeyDown = (event: KeyboardEvent) => {
    const mod = event.ctrlKey || event.metaKey;
    const key = menuKeyOf(event);
    let handled = true;
    if (key === "Tab") moveByKey(event.shiftKey ? -1 : 1);
    else if (key === "ArrowDown") moveByKey(1);
    else if (key === "ArrowUp") moveByKey(-1);
    else if (key === "Enter") {
      const index = highlight();
      const item = index === undefined ? undefined : items()[index];
      if (item) activate(item);
    } else if (key === "Escape") props.onClose();
    else if (mod && event.code === "KeyF") searchField?.focus();
    else handled = false;
    if (handled) {
      event.preventDefault();
      event.stopPropagation();
      return;
    }
    // Typing stays in the menu; combinations with Ctrl or Meta go on to the editor's shortcuts.
    if (!mod) event.stopPropagation();
  };

  onMount(() => searchField?.focus({ preventScroll: true }));

  const place = () => placeMenu(props.position, props.within);

  // Not clipped to its rounded corners: the web view draws a scrolling list inside a rounded clip
  // with a GPU program of its own, compiled when the first menu shows (seconds without a GPU).
  return (
    <div
      class="absolute z-40 flex flex-col rounded-md border border-neutral-700 bg-neutral-900 text-sm text-white shadow-xl"
      data-testid="schema-menu"
      style={{
        left: `${place().x}px`,
        top: `${place().y}px`,
        width: `${MENU_SIZE.width}px`,
        height: `${place().height}px`,
      }}
      on:keydown={onKeyDown}
      onPointerDown={(event) => event.stopPropagation()}
    >
      <input
        ref={searchField}
        class="m-2 rounded border border-neutral-700 bg-neutral-800 px-2 py-1 text-white outline-none focus:border-yellow-500"
        data-testid="schema-menu-search"
        data-shortcuts="modifiers"
        placeholder="Search Nodes..."
        spellcheck={false}
        autocorrect="off"
        autocapitalize="off"
        autocomplete="off"
        value={search()}
        onInput={(event) => setSearch(event.currentTarget.value)}
      />
      <div ref={list} class="min-h-0 flex-1 overflow-y-auto px-1 pb-2" role="listbox">
        <For each={items()}>
          {(item, index) => (
            <button
              type="button"
              class="flex w-full flex-row items-center gap-2 rounded px-2 py-1 text-left"
              classList={{ "bg-neutral-700": highlight() === index(), "pl-6": item.kind === "schema" }}
              data-menu-item={item.kind}
              data-menu-index={index()}
              data-active={highlight() === index() ? "" : undefined}
              // The search field keeps the focus, so typing goes on after a click on a header.
              onMouseDown={(event) => event.preventDefault()}
              onPointerEnter={() => {
                if (performance.now() - keyMovedAt > POINTER_PAUSE_MS) setHighlight(index());
              }}
              onClick={() => activate(item)}
            >
              <MenuItemLabel item={item} />
            </button>
          )}
        </For>
      </div>
    </div>
  );
}

function MenuItemLabel(props: { item: MenuItem }) {
  const item = props.item;
  if (item.kind === "commentBox") return <span>Add Comment Box</span>;
  if (item.kind === "package") {
    return (
      <>
        <span class="inline-block w-3 text-neutral-400 transition-transform" style={{ transform: item.open ? "rotate(90deg)" : undefined }}>
          ▶
        </span>
        <span class="font-medium">{item.name}</span>
      </>
    );
  }
  return (
    <>
      <span class="inline-block h-2 w-2 shrink-0 rounded-full" style={{ background: nodeHeaderColour(item.schema as { type?: string }) }} />
      <span>{item.schema.name}</span>
    </>
  );
}
