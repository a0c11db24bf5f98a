import { describe, expect, it } from "vitest";
import { transition, type EditorEvent, type EditorState } from "../../src/editor/editorState";
import { newGraphState } from "../../src/editor/graphState";

type Pin = string;
const graph = newGraphState(1);
const at = { x: 5, y: 6 };
const menu = { status: "schemaMenuOpen", position: at, graph } as const;

const idle: EditorState<Pin> = { status: "idle" };
const awaiting: EditorState<Pin> = { status: "pinDragMode", pin: "held", state: { status: "awaitingDragConfirmation" } };
const dragging: EditorState<Pin> = { status: "pinDragMode", pin: "held", state: { status: "draggingPin" } };
const dragMenu: EditorState<Pin> = { status: "pinDragMode", pin: "held", state: menu };
const assign: EditorState<Pin> = { status: "connectionAssignMode", pin: "held", state: { status: "active" } };
const assignMenu: EditorState<Pin> = { status: "connectionAssignMode", pin: "held", state: menu };
const schemaMenu: EditorState<Pin> = { status: "schemaMenuOpen", graph, position: at };

const press = (pin: Pin, ctrlOrMeta: boolean, assignable: boolean): EditorEvent<Pin> => ({ type: "pinPress", pin, ctrlOrMeta, assignable });
const canvasRelease = (button: number, endedPan = false): EditorEvent<Pin> => ({
  type: "canvasRelease",
  button,
  position: at,
  graph,
  endedPan,
});

describe("editor state machine", () => {
  it.each<[string, EditorState<Pin>, EditorEvent<Pin>, EditorState<Pin>, string[]]>([
    ["Ctrl press on an assignable pin", idle, press("held", true, true), assign, []],
    ["Ctrl press on another pin kind drags", idle, press("held", true, false), awaiting, []],
    ["plain press on an assignable pin drags", idle, press("held", false, true), awaiting, []],
    ["press in assign mode connects and stays", assign, press("other", false, false), assign, ["connect other held", "save"]],
    ["press during a drag does nothing", dragging, press("other", false, false), dragging, []],
    ["press with the menu open does nothing", schemaMenu, press("other", true, true), schemaMenu, []],
    ["leaving the held pin starts dragging", awaiting, { type: "heldPinLeft" }, dragging, []],
    ["entering it again awaits confirmation", dragging, { type: "heldPinEntered" }, awaiting, []],
    [
      "release over another pin connects",
      dragging,
      { type: "pinRelease", pin: "other" },
      idle,
      ["hover other", "connect other held", "save"],
    ],
    ["release over the held pin only hovers it", awaiting, { type: "pinRelease", pin: "held" }, idle, ["hover held"]],
    ["release on a node while dragging", dragging, { type: "nodeRelease" }, idle, []],
    ["release on a node while still over the pin", awaiting, { type: "nodeRelease" }, awaiting, []],
    ["left release on the canvas opens the menu for the held pin", dragging, canvasRelease(0), dragMenu, []],
    ["right release in assign mode opens its menu", assign, canvasRelease(2), assignMenu, []],
    ["right release drops a pin drag for the plain menu", dragging, canvasRelease(2), schemaMenu, []],
    ["right release from idle opens the menu", idle, canvasRelease(2), schemaMenu, []],
    ["right release that ended a pan opens nothing", idle, canvasRelease(2, true), idle, []],
    ["left release from idle does nothing", idle, canvasRelease(0), idle, []],
    ["a drag released outside the canvas ends", dragging, { type: "dragReleasedOutside" }, idle, []],
    ["a press released outside the canvas ends", awaiting, { type: "dragReleasedOutside" }, idle, []],
    ["a release outside leaves a drag's menu open", dragMenu, { type: "dragReleasedOutside" }, dragMenu, []],
    ["a release outside is no business of assign mode", assign, { type: "dragReleasedOutside" }, assign, []],
    ["left press on the canvas clears and goes idle", assign, { type: "canvasLeftPress" }, idle, ["clearSelection"]],
    ["a pan going active ends a drag", dragging, { type: "panStarted" }, idle, []],
    ["Escape ends a drag", dragging, { type: "escape" }, idle, []],
    ["Escape ends a press that has not left its pin", awaiting, { type: "escape" }, idle, []],
    ["Escape ends assign mode", assign, { type: "escape" }, idle, []],
    ["Escape with the menu open is the menu's", assignMenu, { type: "escape" }, assignMenu, []],
  ])("%s", (_name, from, event, to, effects) => {
    const result = transition(from, event);
    expect(result.state).toEqual(to);
    expect(
      result.effects.map((effect) =>
        effect.type === "connect"
          ? `connect ${effect.clicked} ${effect.held}`
          : effect.type === "hover"
            ? `hover ${effect.pin}`
            : effect.type,
      ),
    ).toEqual(effects);
  });

  it("keeps assign mode across three presses, each connecting", () => {
    let state: EditorState<Pin> = idle;
    const connects: string[] = [];
    for (const event of [press("out", true, true), press("a", false, false), press("b", false, false), press("c", true, false)]) {
      const result: ReturnType<typeof transition<Pin>> = transition(state, event);
      state = result.state;
      for (const effect of result.effects) if (effect.type === "connect") connects.push(effect.clicked);
    }
    expect(connects).toEqual(["a", "b", "c"]);
    expect(state.status).toBe("connectionAssignMode");
    expect(transition(state, { type: "escape" }).state).toEqual(idle);
  });
});
