// Records what Debian's OBS answers to the request of every OBS request node, and the first event
// of each kind the event nodes listen to, for the package's table tests
// (web/integrations/test/obs/recordedReplies.json and recordedEvents.json). Run by hand:
//   xvfb-run -a -s "-screen 0 1280x1024x24" npx vitest run --config e2e/tools/vitest.config.ts
// Steps run in order against one fresh OBS; a step with a node name is recorded under it
// (its request data and the response data, or the failed status), the others only set OBS up.
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import OBSWebSocket, { OBSWebSocketError } from "obs-websocket-js/json";
import { expect, it } from "vitest";
import { startObs } from "../lib/obs";

type Step = [node: string | null, requestType: string, requestData?: Record<string, unknown>];

const steps: Step[] = [
  [
    null,
    "SetStreamServiceSettings",
    { streamServiceType: "rtmp_custom", streamServiceSettings: { server: "rtmp://127.0.0.1:9/live", key: "k" } },
  ],
  [
    null,
    "CreateInput",
    { sceneName: "Scene", inputName: "Mic", inputKind: "pulse_input_capture", inputSettings: {}, sceneItemEnabled: true },
  ],
  [null, "CreateInput", { sceneName: "Scene", inputName: "Media", inputKind: "ffmpeg_source", inputSettings: {}, sceneItemEnabled: true }],
  [null, "CreateInput", { sceneName: "Scene", inputName: "Slides", inputKind: "slideshow", inputSettings: {}, sceneItemEnabled: false }],
  [null, "SetStudioModeEnabled", { studioModeEnabled: true }],
  [null, "SetProfileParameter", { parameterCategory: "SimpleOutput", parameterName: "RecRB", parameterValue: "true" }],
  // General and configuration.
  ["Get OBS Version", "GetVersion", {}],
  ["Get OBS Stats", "GetStats", {}],
  ["Get Hotkey list", "GetHotkeyList", {}],
  ["Trigger Hotkey By Name", "TriggerHotkeyByName", { hotkeyName: "OBSBasic.EnablePreview" }],
  ["Trigger Hotkey By Key Sequence", "TriggerHotkeyByKeySequence", { keyId: "OBS_KEY_F13", keyModifiers: { shift: true } }],
  ["Get Scene Collection List", "GetSceneCollectionList", {}],
  ["Set Current Scene Collection", "SetCurrentSceneCollection", { sceneCollectionName: "Untitled" }],
  ["Get Profile list", "GetProfileList", {}],
  ["Create Profile", "CreateProfile", { profileName: "Spare" }],
  ["Set Current Profile", "SetCurrentProfile", { profileName: "Untitled" }],
  ["Remove Profile", "RemoveProfile", { profileName: "Spare" }],
  ["Get Profile Parameter", "GetProfileParameter", { parameterCategory: "Output", parameterName: "Mode" }],
  ["Set Profile Parameter", "SetProfileParameter", { parameterCategory: "Output", parameterName: "Mode", parameterValue: "Simple" }],
  ["Get Video Settings", "GetVideoSettings", {}],
  [
    "Set Video Settings",
    "SetVideoSettings",
    { fpsNumerator: 30, fpsDenominator: 1, baseWidth: 1280, baseHeight: 720, outputWidth: 1280, outputHeight: 720 },
  ],
  ["Get Stream Service Settings", "GetStreamServiceSettings", {}],
  [
    "Set Stream Service Settings",
    "SetStreamServiceSettings",
    { streamServiceType: "rtmp_custom", streamServiceSettings: { server: "rtmp://127.0.0.1:9/live", key: "k" } },
  ],
  ["Get Record Directory", "GetRecordDirectory", {}],
  // Inputs (before the sources that name them).
  ["Get Input Kind List", "GetInputKindList", { unversioned: false }],
  ["Get Special Inputs", "GetSpecialInputs", {}],
  [
    "Create Input",
    "CreateInput",
    { sceneName: "Scene", inputName: "Colour", inputKind: "color_source_v3", inputSettings: { width: 320 }, sceneItemEnabled: true },
  ],
  [
    null,
    "CreateInput",
    { sceneName: "Scene", inputName: "Spare", inputKind: "color_source_v3", inputSettings: {}, sceneItemEnabled: false },
  ],
  ["Set Input Name", "SetInputName", { inputName: "Spare", newInputName: "Extra" }],
  ["Remove Input", "RemoveInput", { inputName: "Extra" }],
  ["Get Input List", "GetInputList", { inputKind: "color_source_v3" }],
  ["Get Scene List", "GetSceneList", {}],
  ["Get Input Default Settings", "GetInputDefaultSettings", { inputKind: "color_source_v3" }],
  ["Get Input Settings", "GetInputSettings", { inputName: "Colour" }],
  ["Set Input Settings", "SetInputSettings", { inputName: "Colour", inputSettings: { height: 240 }, overlay: true }],
  ["Get Input Mute", "GetInputMute", { inputName: "Mic" }],
  ["Set Input Mute", "SetInputMute", { inputName: "Mic", inputMuted: true }],
  ["Toggle Input Mute", "ToggleInputMute", { inputName: "Mic" }],
  ["Set Input Volume (dB)", "SetInputVolume", { inputName: "Mic", inputVolumeDb: -6 }],
  ["Get Input Volume", "GetInputVolume", { inputName: "Mic" }],
  ["Set Input Volume (mul)", "SetInputVolume", { inputName: "Mic", inputVolumeMul: 0.5 }],
  ["Set Input Audio Balance", "SetInputAudioBalance", { inputName: "Mic", inputAudioBalance: 0.25 }],
  ["Get Input Audio Balance", "GetInputAudioBalance", { inputName: "Mic" }],
  ["Set Input Audio Sync Offset", "SetInputAudioSyncOffset", { inputName: "Mic", inputAudioSyncOffset: 120 }],
  ["Get Input Audio Sync Offset", "GetInputAudioSyncOffset", { inputName: "Mic" }],
  ["Set Input Audio Monitor Type", "SetInputAudioMonitorType", { inputName: "Mic", monitorType: "OBS_MONITORING_TYPE_MONITOR_AND_OUTPUT" }],
  ["Get Input Audio Monitor Type", "GetInputAudioMonitorType", { inputName: "Mic" }],
  ["Set Input Audio Tracks", "SetInputAudioTracks", { inputName: "Mic", inputAudioTracks: { "2": false } }],
  ["Get Input Audio Tracks", "GetInputAudioTracks", { inputName: "Mic" }],
  [
    "Get input Properties List Property Items",
    "GetInputPropertiesListPropertyItems",
    { inputName: "Slides", propertyName: "playback_behavior" },
  ],
  ["Press Input Properties Button", "PressInputPropertiesButton", { inputName: "Media", propertyName: "reload" }],
  // Sources and scenes.
  ["Get Source Active", "GetSourceActive", { sourceName: "Colour" }],
  ["Get Group List", "GetGroupList", {}],
  ["Get Current Program Scene", "GetCurrentProgramScene", {}],
  ["Set Current Program Scene", "SetCurrentProgramScene", { sceneName: "Scene" }],
  ["Get Current Preview Scene", "GetCurrentPreviewScene", {}],
  ["Set Current Preview Scene", "SetCurrentPreviewScene", { sceneName: "Scene" }],
  ["Create Scene", "CreateScene", { sceneName: "Second" }],
  ["Set Scene Name", "SetSceneName", { sceneName: "Second", newSceneName: "Other" }],
  [null, "CreateScene", { sceneName: "Doomed" }],
  ["Remove Scene", "RemoveScene", { sceneName: "Doomed" }],
  [
    "Set Scene Transition Override",
    "SetSceneSceneTransitionOverride",
    { sceneName: "Scene", transitionName: "Fade", transitionDuration: 300 },
  ],
  ["Get Scene Transition Override", "GetSceneSceneTransitionOverride", { sceneName: "Scene" }],
  // Transitions.
  ["Get Transition Kind List", "GetTransitionKindList", {}],
  ["Get Scene Transition List", "GetSceneTransitionList", {}],
  ["Set Current Scene Transition", "SetCurrentSceneTransition", { transitionName: "Fade" }],
  ["Set Current Scene Transition Duration", "SetCurrentSceneTransitionDuration", { transitionDuration: 500 }],
  ["Set Current Scene Transition Settings", "SetCurrentSceneTransitionSettings", { transitionSettings: {}, overlay: true }],
  ["Get Current Scene Transition", "GetCurrentSceneTransition", {}],
  ["Get Current Scene Transition Cursor", "GetCurrentSceneTransitionCursor", {}],
  ["Set T Bar Position", "SetTBarPosition", { position: 0.5, release: true }],
  ["Trigger Studio Mode Transition", "TriggerStudioModeTransition", {}],
  // Filters.
  [
    "Create Source Filter",
    "CreateSourceFilter",
    { sourceName: "Mic", filterName: "Gain", filterKind: "gain_filter", filterSettings: { db: 3 } },
  ],
  ["Get Source Filter List", "GetSourceFilterList", { sourceName: "Mic" }],
  ["Get Source Filter Default Settings", "GetSourceFilterDefaultSettings", { filterKind: "gain_filter" }],
  ["Set Source Filter Name", "SetSourceFilterIndex", { sourceName: "Mic", filterName: "Gain", filterIndex: 0 }],
  [
    "Set Source Filter Settings",
    "SetSourceFilterSettings",
    { sourceName: "Mic", filterName: "Gain", filterSettings: { db: 6 }, overlay: true },
  ],
  ["Set Source Filter Enabled", "SetSourceFilterEnabled", { sourceName: "Mic", filterName: "Gain", filterEnabled: false }],
  ["Get Source Filter", "GetSourceFilter", { sourceName: "Mic", filterName: "Gain" }],
  ["Remove Source Filter", "RemoveSourceFilter", { sourceName: "Mic", filterName: "Gain" }],
  // Scene items.
  ["Get Scene Item List", "GetSceneItemList", { sceneName: "Scene" }],
  ["Get Scene Item Id", "GetSceneItemId", { sceneName: "Scene", sourceName: "Colour", searchOffset: 0 }],
  ["Create Scene Item", "CreateSceneItem", { sceneName: "Other", sourceName: "Mic", sceneItemEnabled: true }],
  ["Duplicate Scene Item", "DuplicateSceneItem", { sceneName: "Scene", sceneItemId: 3, destinationSceneName: "Other" }],
  ["Remove Scene Item", "RemoveSceneItem", { sceneName: "Other", sceneItemId: 1 }],
  ["Set Scene Item Transform", "SetSceneItemTransform", { sceneName: "Scene", sceneItemId: 3, sceneItemTransform: { positionX: 10 } }],
  ["Get Scene Item Transform", "GetSceneItemTransform", { sceneName: "Scene", sceneItemId: 3 }],
  ["Set Scene Item Enabled", "SetSceneItemEnabled", { sceneName: "Scene", sceneItemId: 3, sceneItemEnabled: false }],
  ["Get Scene Item Enabled", "GetSceneItemEnabled", { sceneName: "Scene", sceneItemId: 3 }],
  ["Set Scene Item Locked", "SetSceneItemLocked", { sceneName: "Scene", sceneItemId: 3, sceneItemLocked: true }],
  ["Get Scene Item Locked", "GetSceneItemLocked", { sceneName: "Scene", sceneItemId: 3 }],
  ["Set Scene Item Index", "SetSceneItemIndex", { sceneName: "Scene", sceneItemId: 3, sceneItemIndex: 0 }],
  ["Get Scene Item Index", "GetSceneItemIndex", { sceneName: "Scene", sceneItemId: 3 }],
  ["Set Scene Item Blend Mode", "SetSceneItemBlendMode", { sceneName: "Scene", sceneItemId: 3, sceneItemBlendMode: "OBS_BLEND_ADDITIVE" }],
  ["Get Scene Item Blend Mode", "GetSceneItemBlendMode", { sceneName: "Scene", sceneItemId: 3 }],
  // Outputs, stream and record.
  ["Get Virtual Cam Status", "GetVirtualCamStatus", {}],
  ["Toggle Virtual Cam", "ToggleVirtualCam", {}],
  ["Start Virtual Cam", "StartVirtualCam", {}],
  ["Stop Virtual Cam", "StopVirtualCam", {}],
  ["Get Replay Buffer Status", "GetReplayBufferStatus", {}],
  ["Toggle Replay Buffer", "ToggleReplayBuffer", {}],
  ["Start Replay Buffer", "StartReplayBuffer", {}],
  ["Save Replay Buffer", "SaveReplayBuffer", {}],
  ["Get Last Replay Buffer Replay", "GetLastReplayBufferReplay", {}],
  ["Stop Replay Buffer", "StopReplayBuffer", {}],
  ["Get Output List", "GetOutputList", {}],
  ["Toggle Output", "GetStreamStatus", undefined],
  ["Stop Stream", "StopStream", {}],
  ["Send Stream Caption", "SendStreamCaption", { captionText: "hello" }],
  ["Toggle Stream", "ToggleStream", {}],
  ["Start Stream", "StartStream", {}],
  ["Start Record", "StartRecord", {}],
  ["Get Record Status", "GetRecordStatus", {}],
  ["Pause Record", "PauseRecord", {}],
  ["Resume Record", "ResumeRecord", {}],
  ["Toggle Record Paused", "ToggleRecordPause", {}],
  ["Create Chapter Marker", "CreateRecordChapter", { chapterName: "Intro" }],
  [null, "ResumeRecord", {}],
  ["Stop Record", "StopRecord", {}],
  ["Toggle Record", "ToggleRecord", {}],
  [null, "StopRecord", {}],
  // Media inputs and user interface.
  ["Get Media Input Status", "GetMediaInputStatus", { inputName: "Media" }],
  ["Set Media Input Cursor", "SetMediaInputCursor", { inputName: "Media", mediaCursor: 0 }],
  ["Offset Media Input Cursor", "OffsetMediaInputCursor", { inputName: "Media", mediaCursorOffset: 0 }],
  ["Trigger Media Input Action", "TriggerMediaInputAction", { inputName: "Media", mediaAction: "OBS_WEBSOCKET_MEDIA_INPUT_ACTION_PAUSE" }],
  ["Get Studio Mode Enabled", "GetStudioModeEnabled", {}],
  ["Set Studio Mode Enabled", "SetStudioModeEnabled", { studioModeEnabled: false }],
  ["Open Input Properties Dialogue", "OpenInputPropertiesDialog", { inputName: "Colour" }],
  ["Open Input Filters Dialogue", "OpenInputFiltersDialog", { inputName: "Colour" }],
  ["Open Input Interact Dialogue", "OpenInputInteractDialog", { inputName: "Colour" }],
  // Last: a new scene collection replaces every scene.
  ["Create Scene Collection", "CreateSceneCollection", { sceneCollectionName: "Second" }],
];

export type Recorded = {
  requestType: string;
  requestData?: Record<string, unknown>;
} & ({ responseData: Record<string, unknown> } | { requestStatus: { code: number; comment: string } });

const eventTypes = [
  "ExitStarted",
  "VendorEvent",
  "CurrentSceneCollectionChanging",
  "CurrentSceneCollectionChanged",
  "SceneCollectionListChanged",
  "CurrentProfileChanging",
  "CurrentProfileChanged",
  "ProfileListChanged",
  "SceneCreated",
  "SceneRemoved",
  "SceneNameChanged",
  "CurrentProgramSceneChanged",
  "CurrentPreviewSceneChanged",
  "SceneListChanged",
  "InputCreated",
  "InputRemoved",
  "InputNameChanged",
  "InputActiveStateChanged",
  "InputShowStateChanged",
  "InputMuteStateChanged",
  "InputVolumeChanged",
  "InputAudioBalanceChanged",
  "InputAudioSyncOffsetChanged",
  "InputAudioTracksChanged",
  "InputAudioMonitorTypeChanged",
  "InputVolumeMeters",
  "CurrentSceneTransitionChanged",
  "CurrentSceneTransitionDurationChanged",
  "SceneTransitionStarted",
  "SceneTransitionEnded",
  "SceneTransitionVideoEnded",
  "SourceFilterRemoved",
  "SourceFilterNameChanged",
  "SourceFilterEnableStateChanged",
  "SceneItemCreated",
  "SceneItemRemoved",
  "SceneItemEnableStateChanged",
  "SceneItemLockStateChanged",
  "SceneItemSelected",
  "SceneItemTransformChanged",
  "StreamStateChanged",
  "RecordStateChanged",
  "ReplayBufferStateChanged",
  "VirtualcamStateChanged",
  "ReplayBufferSaved",
  "MediaInputPlaybackStarted",
  "MediaInputPlaybackEnded",
  "MediaInputActionTriggered",
  "StudioModeStateChanged",
];

it("records OBS's replies and events", async () => {
  const obs = await startObs();
  if ("unavailable" in obs) throw new Error(obs.unavailable);
  const client = new OBSWebSocket();
  const recorded: Record<string, Recorded> = {};
  const events: Record<string, unknown> = {};
  const on = client.on.bind(client) as (event: string, handler: (data: unknown) => void) => void;
  for (const eventType of eventTypes) on(eventType, (data) => void (events[eventType] ??= data ?? null));
  try {
    // Every category and every high-volume event.
    await client.connect(obs.url, obs.password, { eventSubscriptions: 919551 | 65536 });
    const call = client.call.bind(client) as (type: string, data?: Record<string, unknown>) => Promise<Record<string, unknown> | undefined>;
    for (const [node, requestType, requestData] of steps) {
      let entry: Recorded;
      try {
        entry = { requestType, requestData, responseData: (await call(requestType, requestData)) ?? {} };
      } catch (error) {
        if (!(error instanceof OBSWebSocketError)) throw error;
        entry = { requestType, requestData, requestStatus: { code: error.code, comment: error.message } };
      }
      if (node !== null) recorded[node] = entry;
      // Outputs start and stop on OBS's own time.
      if (/Start|Stop|Toggle|Pause|Resume/.test(requestType)) await new Promise((r) => setTimeout(r, 1500));
    }
    // Stopping OBS while connected gives its ExitStarted.
    await obs.stop();
  } finally {
    await client.disconnect().catch(() => undefined);
    await obs.dispose();
  }
  expect(Object.keys(recorded).length).toBe(121);
  const fixtures = join(__dirname, "../../web/integrations/test/obs");
  writeFileSync(join(fixtures, "recordedReplies.json"), JSON.stringify(recorded, null, 1) + "\n");
  writeFileSync(join(fixtures, "recordedEvents.json"), JSON.stringify(events, null, 1) + "\n");
});
