import { json, jsToJson, Maybe, newJsonMap, Some, type DataInput } from "@kestrolune/engine";
import { transformFromObs } from "../../src/obs/types";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { obsProject, type ObsProject } from "./harness";
import { recordedAnswer, recordedReplies } from "./recorded";

// Every request node of the first part of the package, run against OBS's recorded reply to its
// request: the request it sends, the data it builds from its inputs, and its outputs.
// `inputs` defaults to the recorded request data and `data` to the same; `outputs` lists the
// output ids (their values are the reply's fields of the same ids) or gives converted values.
interface Row {
  inputs?: Record<string, unknown>;
  data?: Record<string, unknown>;
  outputs?: string[] | Record<string, unknown>;
  /** Goes on without waiting for the reply; a refusal reaches the console. */
  reportsLater?: boolean;
}

const jsonMap = (record: Record<string, unknown>) => newJsonMap(Object.entries(record).map(([key, value]) => [key, jsToJson(value)!]));
const reply = (node: string) => (recordedReplies[node] as { responseData: Record<string, unknown> }).responseData;

export const firstRequestNodes: Record<string, Row> = {
  "Get OBS Version": {
    outputs: [
      "obsVersion",
      "obsWebSocketVersion",
      "rpcVersion",
      "platform",
      "supportedImageFormats",
      "availableRequests",
      "platformDescription",
    ],
  },
  "Get OBS Stats": {
    outputs: [
      "cpuUsage",
      "memoryUsage",
      "availableDiskSpace",
      "activeFps",
      "averageFrameRenderTime",
      "renderSkippedFrames",
      "renderTotalFrames",
      "outputSkippedFrames",
      "outputTotalFrames",
      "webSocketSessionIncomingMessages",
      "webSocketSessionOutgoingMessages",
    ],
  },
  "Get Hotkey list": { outputs: ["hotkeys"] },
  "Trigger Hotkey By Name": {},
  "Trigger Hotkey By Key Sequence": { inputs: { keyId: "OBS_KEY_F13", keyModifiers: jsonMap({ shift: true }) } },
  "Get Scene Collection List": { outputs: ["currentSceneCollectionName", "sceneCollections"] },
  "Set Current Scene Collection": {},
  "Create Scene Collection": {},
  "Get Profile list": { outputs: ["currentProfileName", "profiles"] },
  "Set Current Profile": {},
  "Create Profile": {},
  "Remove Profile": {},
  "Get Profile Parameter": { outputs: ["parameterValue", "defaultParameterValue"] },
  "Set Profile Parameter": {},
  "Get Video Settings": { outputs: ["fpsNumerator", "fpsDenominator", "baseWidth", "baseHeight", "outputWidth", "outputHeight"] },
  "Set Video Settings": {},
  "Get Stream Service Settings": {
    outputs: {
      streamServiceType: "rtmp_custom",
      streamServiceSettings: json.map(jsonMap({ key: "k", server: "rtmp://127.0.0.1:9/live" })),
    },
  },
  "Set Stream Service Settings": {
    inputs: { streamServiceType: "rtmp_custom", streamServiceSettings: jsonMap({ server: "rtmp://127.0.0.1:9/live", key: "k" }) },
  },
  "Get Record Directory": { outputs: ["recordDirectory"] },
  "Get Source Active": { outputs: ["videoActive", "videoShowing"] },
  "Get Group List": { outputs: ["groups"] },
  "Get Current Program Scene": { outputs: ["currentProgramSceneName"] },
  "Set Current Program Scene": {},
  "Get Current Preview Scene": { outputs: ["currentPreviewSceneName"] },
  "Set Current Preview Scene": {},
  "Create Scene": {},
  "Remove Scene": {},
  "Set Scene Name": {},
  "Get Scene Transition Override": { outputs: ["transitionName", "transitionDuration"] },
  "Set Scene Transition Override": {},
  "Get Input Kind List": { outputs: ["inputKinds"] },
  "Get Special Inputs": { outputs: ["desktop1", "desktop2", "mic1", "mic2", "mic3", "mic4"] },
  "Create Input": {
    inputs: {
      sceneName: "Scene",
      inputName: "Colour",
      inputKind: "color_source_v3",
      inputSettings: jsonMap({ width: 320 }),
      sceneItemEnabled: true,
    },
    outputs: ["sceneItemId"],
  },
  "Remove Input": {},
  "Set Input Name": {},
  "Get Input List": {
    outputs: {
      inputs: [
        { inputKind: "color_source_v3", inputName: "Extra", unversionedInputKind: "color_source" },
        { inputKind: "color_source_v3", inputName: "Colour", unversionedInputKind: "color_source" },
      ],
    },
  },
  "Get Scene List": {
    outputs: { currentProgramSceneName: "Scene", currentPreviewSceneName: "Scene", inputs: [{ sceneIndex: 0, sceneName: "Scene" }] },
  },
  "Get Input Default Settings": { outputs: { defaultInputSettings: json.map(jsonMap({ color: 4291940817, height: 1080, width: 1920 })) } },
  "Get Input Settings": { outputs: { inputSettings: jsonMap({ width: 320 }), inputKind: "color_source_v3" } },
  "Set Input Settings": { inputs: { inputName: "Colour", inputSettings: jsonMap({ height: 240 }), overlay: true } },
  "Get Input Mute": { outputs: ["inputMuted"] },
  "Set Input Mute": {},
  "Toggle Input Mute": { outputs: ["inputMuted"] },
  "Get Input Volume": { outputs: ["inputVolumeMul", "inputVolumeDb"] },
  "Set Input Volume (dB)": {},
  "Set Input Volume (mul)": {},
  "Get Input Audio Balance": { outputs: ["inputAudioBalance"] },
  "Set Input Audio Balance": {},
  "Get Input Audio Sync Offset": { outputs: ["inputAudioSyncOffset"] },
  "Set Input Audio Sync Offset": {},
  "Get Input Audio Monitor Type": { outputs: { monitorType: { variant: "Monitor and Output" } } },
  "Set Input Audio Monitor Type": { inputs: { inputName: "Mic", monitorType: { variant: "Monitor and Output" } }, reportsLater: true },
  "Get Input Audio Tracks": { outputs: { inputAudioTracks: json.map(jsonMap({ 1: true, 2: false, 3: true, 4: true, 5: true, 6: true })) } },
  "Set Input Audio Tracks": { inputs: { inputName: "Mic", inputAudioTracks: jsonMap({ 2: false }) } },
  "Get input Properties List Property Items": {
    outputs: { propertyItems: reply("Get input Properties List Property Items").propertyItems },
  },
  "Press Input Properties Button": {},
};

/** Runs every row's node against its recorded reply and checks what it sent and set. */
export function requestNodeTable(rows: Record<string, Row>, firstIndex: number) {
  let project: ObsProject;
  beforeEach(async () => {
    localStorage.clear();
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    project = await obsProject();
  });
  afterEach(() => vi.restoreAllMocks());

  it("registers the nodes in this order", () => {
    const names = [...project.obs.schemas.keys()].filter((name) => name in recordedReplies);
    expect(names.slice(firstIndex, firstIndex + Object.keys(rows).length)).toEqual(Object.keys(rows));
  });

  it.each(Object.entries(rows))("%s", async (name, row) => {
    const recorded = recordedReplies[name]!;
    const client = project.client();
    client.reply = () => recordedAnswer(recorded);
    const node = project.place(name);
    const inputIds = node.state.inputs.filter((pin): pin is DataInput => pin.variant === "Data").map((pin) => pin.id);
    const inputs = row.inputs ?? recorded.requestData ?? {};
    expect(inputIds).toEqual(Object.keys(inputs));

    const outputs = await project.run(node, inputs).then(
      (values) => values,
      (error: unknown) => error,
    );
    expect(client.sent).toEqual([{ requestType: recorded.requestType, requestData: row.data ?? recorded.requestData }]);
    if ("requestStatus" in recorded && row.reportsLater) {
      // The run ended before OBS refused; the refusal is reported on the console.
      expect(outputs).toEqual({});
      await vi.waitFor(() =>
        expect(console.error).toHaveBeenCalledWith("Graph run failed:", expect.objectContaining({ code: recorded.requestStatus.code })),
      );
      return;
    }
    if ("requestStatus" in recorded) {
      // OBS refused it here: the node fails with OBS's code and comment.
      expect(outputs).toMatchObject({ code: recorded.requestStatus.code, comment: recorded.requestStatus.comment });
      return;
    }
    const expected = Array.isArray(row.outputs)
      ? Object.fromEntries(row.outputs.map((id) => [id, recorded.responseData[id]]))
      : (row.outputs ?? {});
    expect(outputs).toEqual(expected);
  });
}

type Item = Record<string, unknown>;
const items = (node: string, field: string) => reply(node)[field] as Item[];
const pick = (item: Item, keys: string[]) => Object.fromEntries(keys.map((key) => [key, item[key]]));

export const moreRequestNodes: Record<string, Row> = {
  "Get Transition Kind List": { outputs: ["transitionKinds"] },
  "Get Scene Transition List": {
    outputs: {
      currentSceneTransitionName: "Fade",
      currentSceneTransitionKind: "fade_transition",
      transitions: items("Get Scene Transition List", "transitions").map((t) =>
        pick(t, ["transitionConfigurable", "transitionFixed", "transitionKind", "transitionName"]),
      ),
    },
  },
  "Get Current Scene Transition": {
    outputs: {
      transitionName: "Fade",
      transitionKind: "fade_transition",
      transitionFixed: false,
      transitionDuration: Some(300),
      transitionConfigurable: false,
      transitionSettings: Some(json.null()),
    },
  },
  "Set Current Scene Transition": {},
  "Set Current Scene Transition Duration": {},
  "Set Current Scene Transition Settings": { inputs: { transitionSettings: jsonMap({}), overlay: true } },
  "Get Current Scene Transition Cursor": { outputs: ["transitionCursor"] },
  "Trigger Studio Mode Transition": {},
  "Set T Bar Position": {},
  "Get Source Filter List": {
    outputs: {
      filters: [
        {
          filterEnabled: true,
          filterIndex: 0,
          filterKind: "gain_filter",
          filterName: "Gain",
          filterSettings: json.map(jsonMap({ db: 3 })),
        },
      ],
    },
  },
  "Get Source Filter Default Settings": {
    outputs: { defaultFilterSettings: jsToJson(reply("Get Source Filter Default Settings").defaultFilterSettings) },
  },
  "Create Source Filter": {
    inputs: { sourceName: "Mic", filterName: "Gain", filterKind: "gain_filter", filterSettings: jsonMap({ db: 3 }) },
  },
  "Remove Source Filter": {},
  "Set Source Filter Name": {},
  "Get Source Filter": {
    outputs: {
      filter: Some({
        filterEnabled: false,
        filterIndex: 0,
        filterKind: "gain_filter",
        filterName: "Gain",
        filterSettings: json.map(jsonMap({ db: 6 })),
      }),
    },
  },
  "Set Source Filter Settings": { inputs: { sourceName: "Mic", filterName: "Gain", filterSettings: jsonMap({ db: 6 }), overlay: true } },
  "Set Source Filter Enabled": {},
  "Get Scene Item List": {
    outputs: {
      sceneItems: items("Get Scene Item List", "sceneItems").map((item) => ({
        ...pick(item, [
          "sceneItemId",
          "isGroup",
          "sceneItemBlendMode",
          "sceneItemEnabled",
          "sceneItemIndex",
          "sceneItemLocked",
          "sourceName",
          "sourceType",
        ]),
        inputKind: Maybe(item.inputKind),
        sceneItemTransform: transformFromObs(item.sceneItemTransform),
      })),
    },
  },
  "Get Scene Item Id": { outputs: ["sceneItemId"] },
  "Create Scene Item": { outputs: ["sceneItemId"] },
  "Remove Scene Item": {},
  "Duplicate Scene Item": { outputs: ["sceneItemId"] },
  "Get Scene Item Transform": { outputs: { sceneItemTransform: transformFromObs(reply("Get Scene Item Transform").sceneItemTransform) } },
  "Set Scene Item Transform": { inputs: { sceneName: "Scene", sceneItemId: 3, sceneItemTransform: jsonMap({ positionX: 10 }) } },
  "Get Scene Item Enabled": { outputs: ["sceneItemEnabled"] },
  "Set Scene Item Enabled": {},
  "Get Scene Item Locked": { outputs: ["sceneItemLocked"] },
  "Set Scene Item Locked": {},
  "Get Scene Item Index": { outputs: ["sceneItemIndex"] },
  "Set Scene Item Index": {},
  "Get Scene Item Blend Mode": { outputs: ["sceneItemBlendMode"] },
  "Set Scene Item Blend Mode": {},
  "Get Virtual Cam Status": {},
  "Toggle Virtual Cam": {},
  "Start Virtual Cam": { reportsLater: true },
  "Stop Virtual Cam": { reportsLater: true },
  "Get Replay Buffer Status": { outputs: ["outputActive"] },
  "Toggle Replay Buffer": { outputs: ["outputActive"] },
  "Start Replay Buffer": { reportsLater: true },
  "Stop Replay Buffer": { reportsLater: true },
  "Save Replay Buffer": { reportsLater: true },
  "Get Last Replay Buffer Replay": { outputs: ["savedReplayPath"] },
  "Get Output List": { outputs: { outputs: items("Get Output List", "outputs").map((output) => jsToJson(output)) } },
  "Toggle Output": {
    inputs: {},
    outputs: [
      "outputActive",
      "outputReconnecting",
      "outputTimecode",
      "outputDuration",
      "outputBytes",
      "outputSkippedFrames",
      "outputTotalFrames",
    ],
  },
  "Toggle Stream": { outputs: ["outputActive"] },
  "Start Stream": { reportsLater: true },
  "Stop Stream": { reportsLater: true },
  "Send Stream Caption": {},
  "Get Record Status": { outputs: ["outputActive", "outputPaused", "outputTimecode", "outputDuration", "outputBytes"] },
  "Toggle Record": { reportsLater: true },
  "Start Record": {},
  "Stop Record": { outputs: ["outputPath"] },
  "Create Chapter Marker": { inputs: { chapterName: Some("Intro") } },
  "Toggle Record Paused": {},
  "Pause Record": {},
  "Resume Record": {},
  "Get Media Input Status": {
    outputs: { "mediaState\t": "OBS_MEDIA_STATE_PLAYING", mediaDuration: 0, mediaCursor: 0 },
  },
  "Set Media Input Cursor": {},
  "Offset Media Input Cursor": {},
  "Trigger Media Input Action": {},
  "Get Studio Mode Enabled": { outputs: ["studioModeEnabled"] },
  "Set Studio Mode Enabled": {},
  "Open Input Properties Dialogue": {},
  "Open Input Filters Dialogue": {},
  "Open Input Interact Dialogue": {},
};

describe("OBS request nodes: general, configuration, sources, scenes and inputs", () => {
  requestNodeTable(firstRequestNodes, 0);
});

describe("OBS request nodes: transitions, filters, scene items, outputs, media and interface", () => {
  requestNodeTable(moreRequestNodes, Object.keys(firstRequestNodes).length);
});
