// The 50 event nodes: one per OBS event the package offers, and one for the client's
// "ConnectionOpened" notice, grouped as the protocol groups its events.
import { types } from "@kestrolune/engine";
import type { EventDefinition } from "./eventNode";
import { bool, int, jsonOut, str, strs, typed } from "./requestPins";
import { monitorTypeFromObs, transformFromObs, type ObsTypes } from "./types";

type Item = Record<string, unknown>;

const each = (convert: (item: Item) => Item) => (list: unknown) => (list as Item[]).map(convert);

/** The names the three filter events and the six scene item events give these pins. */
const filterPins = { sourceName: "Source name", filterName: "Filter name", oldFilterName: "Old Filter name" };
const sceneItemPins = { sceneName: "Scene name", sourceName: "Source name" };
const named = (names: Record<string, string>, id: string) => str(id, { name: names[id] });

export function eventDefinitions(t: ObsTypes): EventDefinition[] {
  const inputName = str("inputName");
  const transitionName = [str("transitionName")];
  const outputState = [bool("outputActive"), str("outputState")];
  return [
    // General.
    { name: "Exit Started", event: "ExitStarted" },
    { name: "Vendor Event", event: "VendorEvent", outputs: [str("vendorName"), str("eventType"), jsonOut("eventData")] },
    // Configuration.
    { name: "Current Scene Collection Changing", event: "CurrentSceneCollectionChanging", outputs: [str("sceneCollectionName")] },
    { name: "Current Scene Collection Changed", event: "CurrentSceneCollectionChanged", outputs: [str("sceneCollectionName")] },
    { name: "Scene Collection List Changed", event: "SceneCollectionListChanged", outputs: [strs("sceneCollections")] },
    { name: "Current Profile Changing", event: "CurrentProfileChanging", outputs: [str("profileName")] },
    { name: "Current Profile Changed", event: "CurrentProfileChanged", outputs: [str("profileName")] },
    { name: "Profile List Changed", event: "ProfileListChanged", outputs: [strs("profiles")] },
    // Scenes.
    { name: "Scene Created", event: "SceneCreated", outputs: [str("sceneName"), bool("isGroup")] },
    { name: "Scene Removed", event: "SceneRemoved", outputs: [str("sceneName"), bool("isGroup")] },
    { name: "Scene Name Changed", event: "SceneNameChanged", outputs: [str("oldSceneName"), str("sceneName")] },
    { name: "Current Program Scene Changed", event: "CurrentProgramSceneChanged", outputs: [str("sceneName")] },
    { name: "Current Preview Scene Changed", event: "CurrentPreviewSceneChanged", outputs: [str("sceneName")] },
    {
      name: "Scene List Changed",
      event: "SceneListChanged",
      outputs: [
        typed(
          "scenes",
          () => types.list(types.struct(t.scenes)),
          each(({ sceneName, sceneIndex }) => ({ sceneName, sceneIndex })),
        ),
      ],
    },
    // Inputs.
    {
      name: "Input Created",
      event: "InputCreated",
      outputs: [
        inputName,
        str("inputKind"),
        str("unversionedInputKind"),
        jsonOut("inputSettings", { name: "inputSettings" }),
        jsonOut("defaultInputSettings"),
      ],
    },
    { name: "Input Removed", event: "InputRemoved", outputs: [inputName] },
    { name: "Input Name Changed", event: "InputNameChanged", outputs: [inputName, str("oldInputName")] },
    { name: "Input Active State Changed", event: "InputActiveStateChanged", outputs: [inputName, bool("videoActive")] },
    { name: "Input Show State Changed", event: "InputShowStateChanged", outputs: [inputName, bool("videoShowing")] },
    { name: "Input Mute State Changed", event: "InputMuteStateChanged", outputs: [inputName, bool("inputMuted")] },
    { name: "Input Volume Changed", event: "InputVolumeChanged", outputs: [inputName, int("inputVolumeMul"), int("inputVolumeDb")] },
    { name: "Input Audio Balance Changed", event: "InputAudioBalanceChanged", outputs: [inputName, int("inputAudioBalance")] },
    {
      name: "Input Audio Sync Offset Changed",
      event: "InputAudioSyncOffsetChanged",
      outputs: [inputName, int("inputAudioSyncOffset", { name: "input Audio Sync Offseet" })],
    },
    {
      name: "Input Audio Tracks Changed",
      event: "InputAudioTracksChanged",
      outputs: [
        inputName,
        typed(
          "inputAudioTracks",
          () => types.struct(t.audioTracks),
          (tracks) => Object.fromEntries(["1", "2", "3", "4", "5", "6"].map((track) => [track, (tracks as Item)[track]])),
        ),
      ],
    },
    {
      name: "Input Audio Monitor Type Changed",
      event: "InputAudioMonitorTypeChanged",
      outputs: [inputName, typed("monitorType", () => types.enum(t.monitorType), monitorTypeFromObs)],
    },
    {
      name: "Input Volume Meters",
      event: "InputVolumeMeters",
      outputs: [
        typed(
          "inputs",
          () => types.list(types.struct(t.inputVolumeMeter)),
          each(({ inputName: name, inputLevelsMul }) => ({ inputName: name, inputLevelsMul })),
        ),
      ],
    },
    // Transitions.
    { name: "Current Scene Transition Changed", event: "CurrentSceneTransitionChanged", outputs: transitionName },
    {
      name: "Current Scene Transition Duration Changed",
      event: "CurrentSceneTransitionDurationChanged",
      outputs: [int("transitionDuration")],
    },
    { name: "Scene Transition Started", event: "SceneTransitionStarted", outputs: transitionName },
    { name: "Scene Transition Ended", event: "SceneTransitionEnded", outputs: transitionName },
    { name: "Scene Transition Video Ended", event: "SceneTransitionVideoEnded", outputs: transitionName },
    // Filters.
    {
      name: "Source Filter Removed",
      event: "SourceFilterRemoved",
      outputs: [named(filterPins, "sourceName"), named(filterPins, "filterName")],
    },
    {
      name: "Source Filter Name Changed",
      event: "SourceFilterNameChanged",
      outputs: [named(filterPins, "sourceName"), named(filterPins, "oldFilterName"), named(filterPins, "filterName")],
    },
    {
      name: "Source Filter Enable State Changed",
      event: "SourceFilterEnableStateChanged",
      outputs: [named(filterPins, "sourceName"), named(filterPins, "filterName"), bool("filterEnabled")],
    },
    // Scene items.
    {
      name: "Scene Item Created",
      event: "SceneItemCreated",
      outputs: [named(sceneItemPins, "sceneName"), named(sceneItemPins, "sourceName"), int("sceneItemId"), int("sceneItemIndex")],
    },
    {
      name: "Scene Item Removed",
      event: "SceneItemRemoved",
      outputs: [named(sceneItemPins, "sceneName"), named(sceneItemPins, "sourceName"), int("sceneItemId")],
    },
    {
      name: "Scene Item Enable State Changed",
      event: "SceneItemEnableStateChanged",
      outputs: [named(sceneItemPins, "sceneName"), int("sceneItemId"), bool("sceneItemEnabled")],
    },
    {
      name: "Scene Item Lock State Changed",
      event: "SceneItemLockStateChanged",
      outputs: [named(sceneItemPins, "sceneName"), int("sceneItemId"), bool("sceneItemLocked")],
    },
    { name: "Scene Item Selected", event: "SceneItemSelected", outputs: [named(sceneItemPins, "sceneName"), int("sceneItemId")] },
    {
      name: "Scene Item Transform Changed",
      event: "SceneItemTransformChanged",
      outputs: [
        named(sceneItemPins, "sceneName"),
        int("sceneItemId"),
        typed("sceneItemTransform", () => types.struct(t.sceneItemTransform), transformFromObs),
      ],
    },
    // Outputs.
    { name: "Stream State Changed", event: "StreamStateChanged", outputs: outputState },
    { name: "Record State Changed", event: "RecordStateChanged", outputs: [...outputState, str("outputPath")] },
    { name: "Replay Buffer State Changed", event: "ReplayBufferStateChanged", outputs: outputState },
    { name: "Virtual Cam State Changed", event: "VirtualcamStateChanged", outputs: outputState },
    { name: "Replay Buffer Saved", event: "ReplayBufferSaved", outputs: [str("savedReplayPath")] },
    // Media inputs, user interface and connection.
    { name: "Media Input Playback Started", event: "MediaInputPlaybackStarted", outputs: [inputName] },
    { name: "Media Input Playback Ended", event: "MediaInputPlaybackEnded", outputs: [inputName] },
    { name: "Media Input Action Triggered", event: "MediaInputActionTriggered", outputs: [inputName, str("mediaAction")] },
    { name: "Studio Mode State Changed", event: "StudioModeStateChanged", outputs: [bool("studioModeEnabled")] },
    { name: "Connection Opened", event: "ConnectionOpened" },
  ];
}
