// Request nodes for inputs: kinds, creation, settings, mute, volume and audio properties.
import { jsonType, newJsonMap, types, type EnumValue } from "@kestrolune/engine";
import type { RequestData } from "../client";
import type { RequestDefinition } from "../requestNode";
import { bool, float, int, jsonIn, jsonOut, jsonValue, str, strs, typed } from "../requestPins";
import { monitorTypeFromObs, monitorTypeToObs, type ObsTypes } from "../types";

type Item = Record<string, unknown>;

function eachItem(convert: (item: Item) => Item) {
  return (list: unknown) => (list as Item[]).map(convert);
}

const pick =
  (...keys: string[]) =>
  (item: Item): Item =>
    Object.fromEntries(keys.map((key) => [key, item[key]]));

const inputName = str("inputName", "inputs");

export function inputRequests(t: ObsTypes): RequestDefinition[] {
  return [
    { name: "Get Input Kind List", request: "GetInputKindList", inputs: [bool("unversioned")], outputs: [strs("inputKinds")] },
    {
      name: "Get Special Inputs",
      request: "GetSpecialInputs",
      outputs: [
        str("desktop1", { name: "Desktop 1" }),
        str("desktop2", { name: "Desktop 2" }),
        str("mic1", { name: "Mic1" }),
        str("mic2", { name: "Mic2" }),
        str("mic3", { name: "Mic3" }),
        str("mic4", { name: "Mic4" }),
      ],
    },
    {
      name: "Create Input",
      request: "CreateInput",
      inputs: [
        str("sceneName", "scenes"),
        str("inputName"),
        str("inputKind", "input kinds"),
        jsonIn("inputSettings"),
        bool("sceneItemEnabled"),
      ],
      outputs: [int("sceneItemId")],
    },
    { name: "Remove Input", request: "RemoveInput", inputs: [inputName] },
    { name: "Set Input Name", request: "SetInputName", inputs: [inputName, str("newInputName")] },
    {
      name: "Get Input List",
      request: "GetInputList",
      inputs: [str("inputKind")],
      // With no kind OBS lists every input.
      requestData: ({ inputKind }): RequestData => (inputKind === "" ? {} : { inputKind }),
      outputs: [
        typed("inputs", () => types.list(types.struct(t.inputInfo)), eachItem(pick("inputKind", "inputName", "unversionedInputKind"))),
      ],
    },
    {
      name: "Get Scene List",
      request: "GetSceneList",
      call: async (client, data) => {
        const response = await client.call("GetSceneList", data);
        return { ...response, inputs: response.scenes };
      },
      outputs: [
        str("currentProgramSceneName", { name: "Program Scene Name" }),
        str("currentPreviewSceneName", { name: "Preview Scene Name" }),
        typed("inputs", () => types.list(types.struct(t.sceneListEntry)), eachItem(pick("sceneIndex", "sceneName")), { name: "Scenes" }),
      ],
    },
    {
      name: "Get Input Default Settings",
      request: "GetInputDefaultSettings",
      inputs: [str("inputKind")],
      outputs: [jsonOut("defaultInputSettings")],
    },
    {
      name: "Get Input Settings",
      request: "GetInputSettings",
      inputs: [inputName],
      outputs: [
        typed(
          "inputSettings",
          () => types.map(jsonType()),
          (settings) => newJsonMap(Object.entries(settings as Item).map(([key, value]) => [key, jsonValue(value)])),
        ),
        str("inputKind"),
      ],
    },
    { name: "Set Input Settings", request: "SetInputSettings", inputs: [inputName, jsonIn("inputSettings"), bool("overlay")] },
    { name: "Get Input Mute", request: "GetInputMute", inputs: [inputName], outputs: [bool("inputMuted")] },
    { name: "Set Input Mute", request: "SetInputMute", inputs: [inputName, bool("inputMuted")] },
    { name: "Toggle Input Mute", request: "ToggleInputMute", inputs: [inputName], outputs: [bool("inputMuted")] },
    { name: "Get Input Volume", request: "GetInputVolume", inputs: [inputName], outputs: [int("inputVolumeMul"), int("inputVolumeDb")] },
    {
      name: "Set Input Volume (dB)",
      request: "SetInputVolume",
      inputs: [inputName, float("inputVolumeDb", { name: "Input Volume (dB)" })],
    },
    {
      name: "Set Input Volume (mul)",
      request: "SetInputVolume",
      inputs: [inputName, float("inputVolumeMul", { name: "Input Volume (mul)" })],
    },
    { name: "Get Input Audio Balance", request: "GetInputAudioBalance", inputs: [str("inputName")], outputs: [int("inputAudioBalance")] },
    { name: "Set Input Audio Balance", request: "SetInputAudioBalance", inputs: [str("inputName"), int("inputAudioBalance")] },
    {
      name: "Get Input Audio Sync Offset",
      request: "GetInputAudioSyncOffset",
      inputs: [str("inputName")],
      outputs: [int("inputAudioSyncOffset")],
    },
    { name: "Set Input Audio Sync Offset", request: "SetInputAudioSyncOffset", inputs: [str("inputName"), int("inputAudioSyncOffset")] },
    {
      name: "Get Input Audio Monitor Type",
      request: "GetInputAudioMonitorType",
      inputs: [str("inputName")],
      outputs: [typed("monitorType", () => types.enum(t.monitorType), monitorTypeFromObs)],
    },
    {
      name: "Set Input Audio Monitor Type",
      request: "SetInputAudioMonitorType",
      inputs: [
        str("inputName"),
        typed(
          "monitorType",
          () => types.enum(t.monitorType),
          (value) => monitorTypeToObs(value as EnumValue),
        ),
      ],
      noWait: true,
    },
    { name: "Get Input Audio Tracks", request: "GetInputAudioTracks", inputs: [str("inputName")], outputs: [jsonOut("inputAudioTracks")] },
    { name: "Set Input Audio Tracks", request: "SetInputAudioTracks", inputs: [str("inputName"), jsonIn("inputAudioTracks")] },
    {
      name: "Get input Properties List Property Items",
      request: "GetInputPropertiesListPropertyItems",
      inputs: [str("inputName"), str("propertyName")],
      outputs: [
        typed("propertyItems", () => types.list(types.struct(t.propertyItem)), eachItem(pick("itemEnabled", "itemName", "itemValue"))),
      ],
    },
    { name: "Press Input Properties Button", request: "PressInputPropertiesButton", inputs: [str("inputName"), str("propertyName")] },
  ];
}
