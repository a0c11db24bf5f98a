// Request nodes for sources and scenes.
import type { RequestDefinition } from "../requestNode";
import { bool, int, str, strs } from "../requestPins";

export const sceneRequests: RequestDefinition[] = [
  {
    name: "Get Source Active",
    request: "GetSourceActive",
    inputs: [str("sourceName")],
    outputs: [bool("videoActive"), bool("videoShowing")],
  },
  { name: "Get Group List", request: "GetGroupList", outputs: [strs("groups")] },
  {
    name: "Get Current Program Scene",
    request: "GetCurrentProgramScene",
    outputs: [str("currentProgramSceneName", { name: "Program Scene Name" })],
  },
  { name: "Set Current Program Scene", request: "SetCurrentProgramScene", inputs: [str("sceneName", "scenes")] },
  {
    name: "Get Current Preview Scene",
    request: "GetCurrentPreviewScene",
    outputs: [str("currentPreviewSceneName", { name: "Preview Scene Name" })],
  },
  { name: "Set Current Preview Scene", request: "SetCurrentPreviewScene", inputs: [str("sceneName", "scenes")] },
  { name: "Create Scene", request: "CreateScene", inputs: [str("sceneName")] },
  { name: "Remove Scene", request: "RemoveScene", inputs: [str("sceneName", "scenes")] },
  { name: "Set Scene Name", request: "SetSceneName", inputs: [str("sceneName", "scenes"), str("newSceneName")] },
  {
    name: "Get Scene Transition Override",
    request: "GetSceneSceneTransitionOverride",
    inputs: [str("sceneName")],
    outputs: [str("transitionName"), int("transitionDuration")],
  },
  {
    name: "Set Scene Transition Override",
    request: "SetSceneSceneTransitionOverride",
    inputs: [str("sceneName", "scenes"), str("transitionName"), int("transitionDuration")],
  },
];
