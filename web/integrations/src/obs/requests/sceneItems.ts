// Request nodes for scene items.
import { Maybe, types } from "@kestrolune/engine";
import type { RequestDefinition } from "../requestNode";
import { bool, int, jsonIn, str, typed } from "../requestPins";
import { transformFromObs, type ObsTypes } from "../types";

type Item = Record<string, unknown>;

export function sceneItemRequests(t: ObsTypes): RequestDefinition[] {
  const sceneName = str("sceneName", "scenes");
  const sceneItemId = int("sceneItemId");
  const itemRequest = (verb: "Get" | "Set", field: string, type: typeof bool) => ({
    name: `${verb} Scene Item ${field}`,
    request: `${verb}SceneItem${field.replace(/ /g, "")}`,
    inputs: verb === "Get" ? [sceneName, sceneItemId] : [sceneName, sceneItemId, type(`sceneItem${field.replace(/ /g, "")}`)],
    outputs: verb === "Get" ? [type(`sceneItem${field.replace(/ /g, "")}`)] : undefined,
  });
  return [
    {
      name: "Get Scene Item List",
      request: "GetSceneItemList",
      inputs: [sceneName],
      outputs: [
        typed(
          "sceneItems",
          () => types.list(types.struct(t.sceneItem)),
          (list) =>
            (list as Item[]).map((item) => ({
              sceneItemId: item.sceneItemId,
              inputKind: Maybe(item.inputKind),
              isGroup: item.isGroup,
              sceneItemBlendMode: item.sceneItemBlendMode,
              sceneItemEnabled: item.sceneItemEnabled,
              sceneItemIndex: item.sceneItemIndex,
              sceneItemLocked: item.sceneItemLocked,
              sceneItemTransform: transformFromObs(item.sceneItemTransform),
              sourceName: item.sourceName,
              sourceType: item.sourceType,
            })),
        ),
      ],
    },
    {
      name: "Get Scene Item Id",
      request: "GetSceneItemId",
      inputs: [sceneName, str("sourceName", "scene sources"), int("searchOffset")],
      outputs: [sceneItemId],
    },
    {
      name: "Create Scene Item",
      request: "CreateSceneItem",
      inputs: [sceneName, str("sourceName", "sources"), bool("sceneItemEnabled")],
      outputs: [sceneItemId],
    },
    { name: "Remove Scene Item", request: "RemoveSceneItem", inputs: [sceneName, sceneItemId] },
    // The input names the item to copy, the output of the same id the new item.
    {
      name: "Duplicate Scene Item",
      request: "DuplicateSceneItem",
      inputs: [sceneName, sceneItemId, str("destinationSceneName", "scenes")],
      outputs: [sceneItemId],
    },
    {
      name: "Get Scene Item Transform",
      request: "GetSceneItemTransform",
      inputs: [sceneName, int("sceneItemId", { name: "Scene Item ID" })],
      outputs: [typed("sceneItemTransform", () => types.struct(t.sceneItemTransform), transformFromObs)],
    },
    {
      name: "Set Scene Item Transform",
      request: "SetSceneItemTransform",
      inputs: [sceneName, int("sceneItemId", { name: "Scene Item ID" }), jsonIn("sceneItemTransform")],
    },
    itemRequest("Get", "Enabled", bool),
    itemRequest("Set", "Enabled", bool),
    itemRequest("Get", "Locked", bool),
    itemRequest("Set", "Locked", bool),
    itemRequest("Get", "Index", int),
    itemRequest("Set", "Index", int),
    itemRequest("Get", "Blend Mode", str),
    itemRequest("Set", "Blend Mode", str),
  ];
}
