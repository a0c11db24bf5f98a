import { createContext, useContext, type Accessor, type JSX } from "solid-js";
import { classNames } from "@kestrolune/ui";
import { draggedWidth, releasedWidth, shownWidth, type PanelSide } from "./panelSize";
import { followDrag } from "./pointerDrag";
import { createStoredSignal, openSectionsKey, titleListSchema, type SidebarState } from "./storedValue";

interface PanelSections {
  isOpen: (title: string) => boolean;
  toggle: (title: string) => void;
}

const PanelSectionsContext = createContext<PanelSections>();

export function usePanelSections(): PanelSections {
  const sections = useContext(PanelSectionsContext);
  if (sections === undefined) throw new Error("A section must be placed inside a side panel");
  return sections;
}

export interface SidePanelProps {
  /** Names the panel's stored list of open sections. */
  name: string;
  side: PanelSide;
  /** The titles open before anything was stored. */
  initialOpen: readonly string[];
  /** The panel's stored width and open flag, and how to store a new one. */
  state: Accessor<SidebarState>;
  setState: (state: SidebarState) => void;
  class?: string;
  children?: JSX.Element;
}

/** One of the two panels beside the canvas: an accordion of sections in which several may be open. */
export function SidePanel(props: SidePanelProps) {
  // The name is fixed for a panel's life; the right panel is remounted when its variant changes.
  const [openTitles, setOpenTitles] = createStoredSignal(openSectionsKey(props.name), [...props.initialOpen], titleListSchema);
  const sections: PanelSections = {
    isOpen: (title) => openTitles().includes(title),
    toggle: (title) => setOpenTitles(openTitles().includes(title) ? openTitles().filter((t) => t !== title) : [...openTitles(), title]),
  };

  const startResize = (event: PointerEvent) => {
    const startX = event.clientX;
    const startWidth = props.state().width;
    followDrag(
      event,
      (x) => props.setState({ ...props.state(), width: draggedWidth(props.side, startWidth, startX, x) }),
      () => props.setState({ ...props.state(), width: releasedWidth(props.state().width, props.state().open) }),
    );
  };

  return (
    <aside
      class={classNames("scrollbars-beside relative flex h-full shrink-0 flex-col overflow-y-auto bg-neutral-900 text-sm", props.class)}
      style={{ width: `${shownWidth(props.state().width)}px` }}
      data-panel={props.name}
    >
      <PanelSectionsContext.Provider value={sections}>{props.children}</PanelSectionsContext.Provider>
      <div
        role="separator"
        aria-orientation="vertical"
        class={classNames(
          "absolute top-0 bottom-0 w-1 cursor-ew-resize hover:bg-neutral-600",
          props.side === "left" ? "right-0" : "left-0",
        )}
        onPointerDown={startResize}
      />
    </aside>
  );
}
