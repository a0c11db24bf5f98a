// Request nodes for scene transitions and studio mode's T-bar.
import { jsonType, Maybe, types } from "@kestrolune/engine";
import type { RequestDefinition } from "../requestNode";
import { bool, int, jsonIn, jsonValue, str, strs, typed } from "../requestPins";
import type { ObsTypes } from "../types";

type Item = Record<string, unknown>;

export function transitionRequests(t: ObsTypes): RequestDefinition[] {
  return [
    { name: "Get Transition Kind List", request: "GetTransitionKindList", outputs: [strs("transitionKinds")] },
    {
      name: "Get Scene Transition List",
      request: "GetSceneTransitionList",
      outputs: [
        str("currentSceneTransitionName"),
        str("currentSceneTransitionKind"),
        typed(
          "transitions",
          () => types.list(types.struct(t.transition)),
          (list) =>
            (list as Item[]).map(({ transitionConfigurable, transitionFixed, transitionKind, transitionName }) => ({
              transitionConfigurable,
              transitionFixed,
              transitionKind,
              transitionName,
            })),
        ),
      ],
    },
    {
      name: "Get Current Scene Transition",
      request: "GetCurrentSceneTransition",
      outputs: [
        str("transitionName"),
        str("transitionKind"),
        bool("transitionFixed"),
        // OBS sends null for a transition without a duration.
        typed(
          "transitionDuration",
          () => types.option(types.int),
          (duration) => Maybe(duration),
        ),
        bool("transitionConfigurable"),
        // A null field is Some of the JSON null; only an absent field is None.
        typed(
          "transitionSettings",
          () => types.option(jsonType()),
          (settings) => (settings === undefined ? Maybe(undefined) : Maybe(jsonValue(settings))),
        ),
      ],
    },
    { name: "Set Current Scene Transition", request: "SetCurrentSceneTransition", inputs: [str("transitionName")] },
    { name: "Set Current Scene Transition Duration", request: "SetCurrentSceneTransitionDuration", inputs: [int("transitionDuration")] },
    {
      name: "Set Current Scene Transition Settings",
      request: "SetCurrentSceneTransitionSettings",
      inputs: [jsonIn("transitionSettings"), bool("overlay")],
    },
    { name: "Get Current Scene Transition Cursor", request: "GetCurrentSceneTransitionCursor", outputs: [int("transitionCursor")] },
    { name: "Trigger Studio Mode Transition", request: "TriggerStudioModeTransition" },
    { name: "Set T Bar Position", request: "SetTBarPosition", inputs: [int("position"), bool("release")] },
  ];
}
