import { Show, type JSX } from "solid-js";
import { ChevronDownIcon, classNames } from "@kestrolune/ui";
import { draggedHeight } from "./panelSize";
import { followDrag } from "./pointerDrag";
import { usePanelSections } from "./SidePanel";
import { createStoredSignal, heightSchema, sectionHeightKey } from "./storedValue";

export interface PanelSectionProps {
  title: string;
  class?: string;
  children?: JSX.Element;
}

/** A collapsible section of a side panel whose content height the user drags and the page remembers. */
export function PanelSection(props: PanelSectionProps) {
  const sections = usePanelSections();
  const [height, setHeight] = createStoredSignal(sectionHeightKey(props.title), 250, heightSchema);
  const open = () => sections.isOpen(props.title);

  const startResize = (event: PointerEvent) => {
    const startY = event.clientY;
    const startHeight = height();
    document.body.style.cursor = "ns-resize";
    followDrag(
      event,
      (_x, y) => setHeight(draggedHeight(startHeight, startY, y)),
      () => {
        document.body.style.cursor = "auto";
      },
    );
  };

  return (
    <section class={classNames("flex flex-col border-b border-neutral-700", props.class)} data-section={props.title}>
      <button
        type="button"
        class="flex items-center gap-1 px-2 py-1 text-left font-medium hover:bg-neutral-800"
        aria-expanded={open()}
        onClick={() => sections.toggle(props.title)}
      >
        <ChevronDownIcon class={classNames("size-4 transition-transform", !open() && "-rotate-90")} />
        {props.title}
      </button>
      <Show when={open()}>
        <div class="flex flex-col overflow-hidden" style={{ height: `${height()}px` }}>
          {props.children}
        </div>
        <div role="separator" aria-orientation="horizontal" class="h-px cursor-ns-resize bg-neutral-700" onPointerDown={startResize} />
      </Show>
    </section>
  );
}
