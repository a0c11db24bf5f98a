import { batch, createEffect, Show, untrack } from "solid-js";
import { isOutputPin, type AnyPin, type Schema, type XY } from "@kestrolune/engine";
import { useEditor } from "../context";
import { toGraphSpace } from "../geometry";
import type { SelectionItem } from "../graphState";
import { connectClicked } from "../pinEvents";
import { createOpenMenu, stateAfterPick } from "./menuState";
import { SchemaMenu } from "./SchemaMenu";

export const COMMENT_BOX_SIZE = { x: 400, y: 200 };

/**
 * Shows the node menu while the editor state asks for one, and carries out what is picked in it.
 * `editorOrigin` is the editor's client top-left; `canvasOrigin` the canvas's (drop points are
 * taken to graph space from it).
 */
export function NodeMenuHost(props: { editorOrigin: () => XY; canvasOrigin: () => XY }) {
  const ctx = useEditor();
  // A menu asked for at another point (or for another pin) is a new menu: the view below remounts,
  // so its search field takes the focus again and its search starts afresh.
  const menu = createOpenMenu<AnyPin>(() => ctx.state);
  const graphOf = (id: number) => ctx.core.project.graphs.get(id);

  createEffect(() => {
    const open = menu();
    if (open && !graphOf(open.graph.id)) ctx.setState({ status: "idle" });
  });

  const tabIndex = (graphId: number) => untrack(() => ctx.graphStates.findIndex((state) => state.id === graphId));
  const select = (graphId: number, items: SelectionItem[]) => {
    const index = tabIndex(graphId);
    if (index >= 0) ctx.setGraphStates(index, "selectedItemIds", items);
  };
  /** Where the menu was asked for, in the graph, seen through the tab's current view. */
  const dropPoint = (): XY | undefined => {
    const open = untrack(menu);
    if (!open) return undefined;
    const view = untrack(() => ctx.graphStates[tabIndex(open.graph.id)] ?? open.graph);
    return toGraphSpace(open.position, { translate: { ...view.translate }, scale: view.scale }, untrack(props.canvasOrigin));
  };

  const createCommentBox = () => {
    const open = untrack(menu);
    const graph = open && graphOf(open.graph.id);
    const drop = dropPoint();
    if (!open || !graph || !drop) return;
    batch(() => {
      const box = graph.createCommentBox({ position: drop, size: { ...COMMENT_BOX_SIZE }, text: "Comment" });
      select(graph.id, [{ type: "commentBox", id: box.id }]);
      ctx.save();
      ctx.setState({ status: "idle" });
    });
  };

  const createNode = (schema: Schema, suggestion: { pin: number } | undefined) => {
    const open = untrack(menu);
    const graph = open && graphOf(open.graph.id);
    const drop = dropPoint();
    if (!open || !graph || !drop) return;
    const held = open.held;
    let linked: AnyPin | undefined;
    const node = batch(() => {
      const created = graph.createNode({ schema, position: drop });
      select(graph.id, [{ type: "node", id: created.id }]);
      ctx.setState(stateAfterPick(untrack(() => ctx.state)));
      if (held && suggestion) {
        const pin = isOutputPin(held) ? created.state.inputs[suggestion.pin] : created.state.outputs[suggestion.pin];
        if (pin) {
          connectClicked(pin, held);
          linked = pin;
        }
      }
      return created;
    });
    if (!linked) {
      ctx.save();
      return;
    }
    // The new node's view has mounted and measured itself by now; put the linked pin on the drop point.
    const centre = ctx.pinPositions.measured(linked);
    if (centre && ctx.nodeSizes.measured(node)) {
      const position = node.state.position;
      node.setPosition({ x: position.x + drop.x - centre.x, y: position.y + drop.y - centre.y });
      ctx.save();
    }
  };

  return (
    // A menu asked for again (elsewhere, or for another pin) starts afresh.
    <Show when={menu()} keyed>
      {(open) => {
        const origin = untrack(props.editorOrigin);
        // The window, seen from the editor's top-left: the menu stays inside it.
        const root = document.documentElement;
        const viewport = { x: -origin.x, y: -origin.y, width: root.clientWidth, height: root.clientHeight };
        return (
          <SchemaMenu
            graph={open.graph}
            position={{ x: open.position.x - origin.x, y: open.position.y - origin.y }}
            within={viewport}
            suggestion={open.held ? { pin: open.held } : undefined}
            onClose={() => ctx.setState({ status: "idle" })}
            onCreateCommentBox={createCommentBox}
            onSchemaClicked={createNode}
          />
        );
      }}
    </Show>
  );
}
