import { Popover } from "@kobalte/core/popover";
import { createSignal, For, Show, type JSX } from "solid-js";
import { classNames } from "../../kit/classNames";
import type { BaseType, Struct } from "@kestrolune/engine";
import { useTypeCatalog, type TypeCatalog } from "./typeCatalog";
import { chipOf, containerKinds, containerOf, innerTypeOf, primitiveNames, typeForPick, type Pick } from "./typeChips";

/** The open picker: the clicked chip's type, what a picked container wraps, and where the result goes. */
export interface TypeDialogState {
  currentType: BaseType;
  innerType: BaseType;
  /** Whether the clicked chip sits inside an Option, List or Map chip. */
  insideWrapper: boolean;
  onTypeSelected: (type: BaseType) => void;
}

export interface TypeEditorProps {
  type: BaseType;
  onChange: (type: BaseType) => void;
  /**
   * Narrows the structs offered for the clicked chip, told whether that chip sits inside a
   * wrapper; every struct is offered without it.
   */
  structChoices?: (candidates: readonly Struct[], insideWrapper: boolean) => readonly Struct[];
}

export function TypeEditor(props: TypeEditorProps) {
  const catalog = useTypeCatalog();
  const [typeDialogState, setTypeDialogState] = createSignal<TypeDialogState | null>(null);
  const [hoveredType, setHoveredType] = createSignal<BaseType | null>(null);
  const [anchor, setAnchor] = createSignal<HTMLElement>();

  const openPicker = (type: BaseType, insideWrapper: boolean, element: HTMLElement, onTypeSelected: (type: BaseType) => void) => {
    setAnchor(element);
    setTypeDialogState({ currentType: type, innerType: innerTypeOf(type), insideWrapper, onTypeSelected });
  };
  const offeredStructs = (candidates: readonly Struct[]): readonly Struct[] => {
    const narrow = props.structChoices;
    const state = typeDialogState();
    return narrow === undefined || state === null ? candidates : narrow(candidates, state.insideWrapper);
  };

  const choose = (pick: Pick) => {
    const state = typeDialogState();
    if (!state) return;
    state.onTypeSelected(typeForPick(pick, state.innerType));
    setTypeDialogState(null);
  };

  function TypeChip(chipProps: { type: BaseType; insideWrapper: boolean; onChange: (type: BaseType) => void }): JSX.Element {
    const chip = () => chipOf(chipProps.type);
    const highlighted = () => hoveredType() === chipProps.type || typeDialogState()?.currentType === chipProps.type;
    return (
      <span
        role="button"
        tabIndex={0}
        data-type-chip={(() => {
          const c = chip();
          return c.kind === "container" ? c.container : "leaf";
        })()}
        class={classNames(
          "inline-flex cursor-pointer items-center gap-1 rounded-sm border border-input px-1 py-px outline-none",
          "focus-visible:ring-1 focus-visible:ring-ring",
          highlighted() && "border-ring bg-ring/20",
        )}
        onMouseOver={(event) => {
          event.stopPropagation();
          setHoveredType(() => chipProps.type);
        }}
        onClick={(event) => {
          event.stopPropagation();
          openPicker(chipProps.type, chipProps.insideWrapper, event.currentTarget, chipProps.onChange);
        }}
        onKeyDown={(event) => {
          if (event.key === "Enter") {
            event.preventDefault();
            event.stopPropagation();
            event.currentTarget.click();
          }
        }}
      >
        {(() => {
          const c = chip();
          if (c.kind === "leaf") return c.label;
          const kind = c.container;
          return (
            <>
              {kind}
              <TypeChip type={c.inner} insideWrapper onChange={(inner) => chipProps.onChange(containerOf(kind, inner))} />
            </>
          );
        })()}
      </span>
    );
  }

  return (
    <Popover
      open={typeDialogState() !== null}
      onOpenChange={(open) => {
        if (!open) setTypeDialogState(null);
      }}
      anchorRef={anchor}
      placement="bottom-start"
      gutter={4}
    >
      <div
        class="inline-flex max-w-full overflow-x-auto rounded-sm bg-background font-mono text-xs"
        onMouseLeave={() => setHoveredType(null)}
      >
        <TypeChip type={props.type} insideWrapper={false} onChange={(type) => props.onChange(type)} />
      </div>
      <Popover.Portal>
        <Popover.Content class="z-50 max-h-52 w-48 overflow-y-auto rounded-md border bg-popover p-1 text-xs text-popover-foreground shadow-md outline-none">
          <Show when={typeDialogState()}>
            <TypePicker catalog={catalog} offeredStructs={offeredStructs} onPick={choose} />
          </Show>
        </Popover.Content>
      </Popover.Portal>
    </Popover>
  );
}

function TypePicker(props: {
  catalog: TypeCatalog;
  offeredStructs: (candidates: readonly Struct[]) => readonly Struct[];
  onPick: (pick: Pick) => void;
}) {
  const customStructs = () => props.offeredStructs(props.catalog.customStructs());
  const structPackages = () =>
    props.catalog
      .packages()
      .map((p) => ({ name: p.name, structs: props.offeredStructs(p.structs) }))
      .filter((p) => p.structs.length > 0);
  const enumPackages = () => props.catalog.packages().filter((p) => p.enums.length > 0);

  return (
    <div class="flex flex-col" role="menu">
      <Heading>Primitives</Heading>
      <For each={primitiveNames}>{(n) => <Entry onPick={() => props.onPick({ kind: "primitive", name: n })}>{n}</Entry>}</For>
      <Heading>Containers</Heading>
      <For each={containerKinds}>{(c) => <Entry onPick={() => props.onPick({ kind: "container", container: c })}>{c}</Entry>}</For>
      <Show when={customStructs().length > 0 || structPackages().length > 0}>
        <Heading>Structs</Heading>
        <Show when={customStructs().length > 0}>
          <Group>Custom</Group>
          <For each={customStructs()}>{(s) => <Entry onPick={() => props.onPick({ kind: "struct", definition: s })}>{s.name}</Entry>}</For>
        </Show>
        <For each={structPackages()}>
          {(p) => (
            <>
              <Group>{p.name}</Group>
              <For each={p.structs}>{(s) => <Entry onPick={() => props.onPick({ kind: "struct", definition: s })}>{s.name}</Entry>}</For>
            </>
          )}
        </For>
      </Show>
      <Show when={enumPackages().length > 0}>
        <Heading>Enums</Heading>
        <For each={enumPackages()}>
          {(p) => (
            <>
              <Group>{p.name}</Group>
              <For each={p.enums}>{(e) => <Entry onPick={() => props.onPick({ kind: "enum", definition: e })}>{e.name}</Entry>}</For>
            </>
          )}
        </For>
      </Show>
    </div>
  );
}

function Heading(props: { children: JSX.Element }) {
  return <div class="px-2 pb-0.5 pt-1.5 text-[0.65rem] font-semibold uppercase tracking-wide text-muted-foreground">{props.children}</div>;
}

function Group(props: { children: JSX.Element }) {
  return <div class="px-2 pt-1 text-muted-foreground italic">{props.children}</div>;
}

function Entry(props: { onPick: () => void; children: JSX.Element }) {
  return (
    <button
      type="button"
      role="menuitem"
      class="rounded-sm px-3 py-1 text-left hover:bg-accent hover:text-accent-foreground focus-visible:bg-accent focus-visible:outline-none"
      onClick={() => props.onPick()}
    >
      {props.children}
    </button>
  );
}
