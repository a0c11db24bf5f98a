import { ExecutionContext, jsToJson, type DataOutput, type Node } from "@kestrolune/engine";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { eventSubscriptions, eventSubscriptionsWithMeters } from "../../src/obs/client";
import { transformFromObs } from "../../src/obs/types";
import { instanceUrl, obsProject, type ObsProject } from "./harness";
import { eventFixtures } from "./recorded";

// Every event node fed its event as OBS sent it: the outputs it sets and one exec.
let project: ObsProject;
let runs: ExecutionContext[];

beforeEach(async () => {
  localStorage.clear();
  project = await obsProject();
  runs = [];
  const run = ExecutionContext.prototype.run;
  vi.spyOn(ExecutionContext.prototype, "run").mockImplementation(function (this: ExecutionContext, value: unknown) {
    runs.push(this);
    run.call(this, value);
  });
});
afterEach(() => vi.restoreAllMocks());

/** The event node with its exec linked to a "Count" node. */
function placeCounted(name: string): Node {
  const node = project.place(name);
  const counter = project.place("Count", "Probe");
  project.graph.connectPins(node.output("exec")!, counter.input("exec")!);
  return node;
}

const outputsOf = (node: Node, run: ExecutionContext) =>
  Object.fromEntries(node.state.outputs.filter((pin) => pin.variant === "Data").map((pin) => [pin.id, run.data.get(pin as DataOutput)]));

type Fields = Record<string, unknown>;
/** Output ids copied from the event's fields, or the converted values expected. */
type Expect = string[] | ((data: Fields) => Fields);

const eventNodes: Record<string, [event: string, outputs: Expect]> = {
  "Exit Started": ["ExitStarted", []],
  "Vendor Event": ["VendorEvent", (d) => ({ vendorName: d.vendorName, eventType: d.eventType, eventData: jsToJson(d.eventData) })],
  "Current Scene Collection Changing": ["CurrentSceneCollectionChanging", ["sceneCollectionName"]],
  "Current Scene Collection Changed": ["CurrentSceneCollectionChanged", ["sceneCollectionName"]],
  "Scene Collection List Changed": ["SceneCollectionListChanged", ["sceneCollections"]],
  "Current Profile Changing": ["CurrentProfileChanging", ["profileName"]],
  "Current Profile Changed": ["CurrentProfileChanged", ["profileName"]],
  "Profile List Changed": ["ProfileListChanged", ["profiles"]],
  "Scene Created": ["SceneCreated", ["sceneName", "isGroup"]],
  "Scene Removed": ["SceneRemoved", ["sceneName", "isGroup"]],
  "Scene Name Changed": ["SceneNameChanged", ["oldSceneName", "sceneName"]],
  "Current Program Scene Changed": ["CurrentProgramSceneChanged", ["sceneName"]],
  "Current Preview Scene Changed": ["CurrentPreviewSceneChanged", ["sceneName"]],
  "Scene List Changed": [
    "SceneListChanged",
    (d) => ({ scenes: (d.scenes as Fields[]).map(({ sceneName, sceneIndex }) => ({ sceneName, sceneIndex })) }),
  ],
  "Input Created": [
    "InputCreated",
    (d) => ({
      inputName: d.inputName,
      inputKind: d.inputKind,
      unversionedInputKind: d.unversionedInputKind,
      inputSettings: jsToJson(d.inputSettings),
      defaultInputSettings: jsToJson(d.defaultInputSettings),
    }),
  ],
  "Input Removed": ["InputRemoved", ["inputName"]],
  "Input Name Changed": ["InputNameChanged", ["inputName", "oldInputName"]],
  "Input Active State Changed": ["InputActiveStateChanged", ["inputName", "videoActive"]],
  "Input Show State Changed": ["InputShowStateChanged", ["inputName", "videoShowing"]],
  "Input Mute State Changed": ["InputMuteStateChanged", ["inputName", "inputMuted"]],
  "Input Volume Changed": ["InputVolumeChanged", ["inputName", "inputVolumeMul", "inputVolumeDb"]],
  "Input Audio Balance Changed": ["InputAudioBalanceChanged", ["inputName", "inputAudioBalance"]],
  "Input Audio Sync Offset Changed": ["InputAudioSyncOffsetChanged", ["inputName", "inputAudioSyncOffset"]],
  "Input Audio Tracks Changed": [
    "InputAudioTracksChanged",
    (d) => ({ inputName: d.inputName, inputAudioTracks: { ...(d.inputAudioTracks as Fields) } }),
  ],
  "Input Audio Monitor Type Changed": [
    "InputAudioMonitorTypeChanged",
    (d) => ({ inputName: d.inputName, monitorType: { variant: "Monitor and Output" } }),
  ],
  "Input Volume Meters": [
    "InputVolumeMeters",
    (d) => ({ inputs: (d.inputs as Fields[]).map(({ inputName, inputLevelsMul }) => ({ inputName, inputLevelsMul })) }),
  ],
  "Current Scene Transition Changed": ["CurrentSceneTransitionChanged", ["transitionName"]],
  "Current Scene Transition Duration Changed": ["CurrentSceneTransitionDurationChanged", ["transitionDuration"]],
  "Scene Transition Started": ["SceneTransitionStarted", ["transitionName"]],
  "Scene Transition Ended": ["SceneTransitionEnded", ["transitionName"]],
  "Scene Transition Video Ended": ["SceneTransitionVideoEnded", ["transitionName"]],
  "Source Filter Removed": ["SourceFilterRemoved", ["sourceName", "filterName"]],
  "Source Filter Name Changed": ["SourceFilterNameChanged", ["sourceName", "oldFilterName", "filterName"]],
  "Source Filter Enable State Changed": ["SourceFilterEnableStateChanged", ["sourceName", "filterName", "filterEnabled"]],
  "Scene Item Created": ["SceneItemCreated", ["sceneName", "sourceName", "sceneItemId", "sceneItemIndex"]],
  "Scene Item Removed": ["SceneItemRemoved", ["sceneName", "sourceName", "sceneItemId"]],
  "Scene Item Enable State Changed": ["SceneItemEnableStateChanged", ["sceneName", "sceneItemId", "sceneItemEnabled"]],
  "Scene Item Lock State Changed": ["SceneItemLockStateChanged", ["sceneName", "sceneItemId", "sceneItemLocked"]],
  "Scene Item Selected": ["SceneItemSelected", ["sceneName", "sceneItemId"]],
  "Scene Item Transform Changed": [
    "SceneItemTransformChanged",
    (d) => ({ sceneName: d.sceneName, sceneItemId: d.sceneItemId, sceneItemTransform: transformFromObs(d.sceneItemTransform) }),
  ],
  "Stream State Changed": ["StreamStateChanged", ["outputActive", "outputState"]],
  "Record State Changed": ["RecordStateChanged", ["outputActive", "outputState", "outputPath"]],
  "Replay Buffer State Changed": ["ReplayBufferStateChanged", ["outputActive", "outputState"]],
  "Virtual Cam State Changed": ["VirtualcamStateChanged", ["outputActive", "outputState"]],
  "Replay Buffer Saved": ["ReplayBufferSaved", ["savedReplayPath"]],
  "Media Input Playback Started": ["MediaInputPlaybackStarted", ["inputName"]],
  "Media Input Playback Ended": ["MediaInputPlaybackEnded", ["inputName"]],
  "Media Input Action Triggered": ["MediaInputActionTriggered", ["inputName", "mediaAction"]],
  "Studio Mode State Changed": ["StudioModeStateChanged", ["studioModeEnabled"]],
  "Connection Opened": ["ConnectionOpened", []],
};

describe("OBS event nodes", () => {
  it("are registered before the request nodes, in this order", () => {
    expect([...project.obs.schemas.keys()].slice(0, 50)).toEqual(Object.keys(eventNodes));
  });

  it.each(Object.entries(eventNodes))("%s", (name, [event, expected]) => {
    const data = (eventFixtures[event] ?? {}) as Fields;
    const node = placeCounted(name);
    expect(project.client().listening(event)).toBe(1);
    project.client().emit(event, data);
    expect(runs).toHaveLength(1);
    const values = Array.isArray(expected) ? Object.fromEntries(expected.map((id) => [id, data[id]])) : expected(data);
    expect(outputsOf(node, runs[0]!)).toEqual(values);
    expect(project.counted()).toBe(1);
  });
});

describe("OBS event node listeners", () => {
  it("move to the new client when the instance reconnects, and hear its opening", async () => {
    placeCounted("Connection Opened");
    const scene = placeCounted("Scene Created");
    const first = project.client();
    await project.obs.ctx.addInstance(instanceUrl);
    const second = project.client();
    expect(second).not.toBe(first);
    expect(first.listening("SceneCreated")).toBe(0);
    expect(second.listening("SceneCreated")).toBe(1);
    // The opening was announced once the listeners had moved.
    expect(project.counted()).toBe(1);
    second.emit("SceneCreated", { sceneName: "New", isGroup: false });
    expect(outputsOf(scene, runs.at(-1)!)).toEqual({ sceneName: "New", isGroup: false });
  });

  it("does not fire Connection Opened for an instance that was already connected", () => {
    placeCounted("Connection Opened");
    expect(project.counted()).toBe(0);
  });

  it("subscribe to volume meters only while a meters node listens", async () => {
    const client = project.client();
    expect(client.subscriptions).toEqual([eventSubscriptions]);
    const meters = project.place("Input Volume Meters");
    const second = project.place("Input Volume Meters");
    expect(client.subscriptions).toEqual([eventSubscriptions, eventSubscriptionsWithMeters]);
    project.graph.deleteNode(meters);
    expect(client.subscriptions).toHaveLength(2);
    project.graph.deleteNode(second);
    expect(client.subscriptions).toEqual([eventSubscriptions, eventSubscriptionsWithMeters, eventSubscriptions]);
  });
});
