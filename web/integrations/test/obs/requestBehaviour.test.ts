import { None, type DataInput } from "@kestrolune/engine";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ObsRequestError } from "../../src/obs/client";
import { alignmentFromObs, transformFromObs } from "../../src/obs/types";
import { instanceUrl, obsProject, type ObsProject } from "./harness";

let project: ObsProject;
beforeEach(async () => {
  localStorage.clear();
  project = await obsProject();
});
afterEach(() => vi.restoreAllMocks());

const pinNames = (name: string) => {
  const node = project.place(name);
  return Object.fromEntries(
    [...node.state.inputs, ...node.state.outputs].filter((pin) => pin.variant === "Data").map((pin) => [pin.id, pin.name]),
  );
};

describe("OBS request node pins", () => {
  it.each([
    ["Trigger Hotkey By Key Sequence", { keyId: "Key ID", keyModifiers: "Key Modifiers" }],
    ["Get Scene Collection List", { currentSceneCollectionName: "Scene Collection Name", sceneCollections: "Scene Collections" }],
    [
      "Get Profile Parameter",
      { parameterCategory: "Catagory", parameterName: "Name", parameterValue: "Value", defaultParameterValue: "Default Value" },
    ],
    ["Set Video Settings", { fpsNumerator: "FPS Numberator", fpsDenominator: "FPS Denominator", baseWidth: "Base Width" }],
    ["Get Scene List", { currentProgramSceneName: "Program Scene Name", currentPreviewSceneName: "Preview Scene Name", inputs: "Scenes" }],
    ["Set Input Volume (dB)", { inputName: "Input Name", inputVolumeDb: "Input Volume (dB)" }],
    ["Get OBS Stats", { webSocketSessionOutgoingMessages: "Outgoing Messaes", averageFrameRenderTime: "Avg Frame Render Time" }],
    ["Create Input", { sceneItemEnabled: "Scene Item Enabled", inputSettings: "Input Settings" }],
    ["Get Scene Item Transform", { sceneItemId: "Scene Item ID", sceneItemTransform: "Scene Item Transform" }],
    ["Toggle Stream", { outputActive: "Ouput Active" }],
    ["Get Record Status", { outputActive: "Output Active" }],
    ["Get Last Replay Buffer Replay", { savedReplayPath: "Save Replay Path" }],
    ["Input Created", { inputSettings: "inputSettings", defaultInputSettings: "Default Input Settings" }],
    ["Input Audio Sync Offset Changed", { inputAudioSyncOffset: "input Audio Sync Offseet" }],
    ["Source Filter Name Changed", { sourceName: "Source name", oldFilterName: "Old Filter name", filterName: "Filter name" }],
    ["Scene Item Created", { sceneName: "Scene name", sourceName: "Source name", sceneItemIndex: "Scene Item Index" }],
  ])("%s names its pins", (name, names) => {
    expect(pinNames(name)).toMatchObject(names);
  });
});

describe("OBS request node runs", () => {
  it("fail before sending when the instance is missing or not connected", async () => {
    const node = project.place("Get OBS Version");
    await project.obs.ctx.removeInstance(instanceUrl);
    await expect(project.run(node)).rejects.toThrow("No OBS instance available!");
    project.obs.ctx.instances.set(instanceUrl, { type: "connecting" });
    await expect(project.run(node)).rejects.toThrow("OBS instance not connected!");
    project.obs.ctx.instances.set(instanceUrl, { type: "disconnected" });
    await expect(project.run(node)).rejects.toThrow("OBS instance not connected!");
    expect(project.client().sent).toEqual([]);
  });

  it("fail with OBS's code and comment when OBS refuses", async () => {
    project.client().reply = (type) => Promise.reject(new ObsRequestError(type, 600, "No source was found by the name of `x`."));
    await expect(project.run(project.place("Get Input Mute"), { inputName: "x" })).rejects.toThrow(
      "OBS refused GetInputMute (code 600: No source was found by the name of `x`.)",
    );
  });

  it("Set Input Audio Monitor Type goes on at once and reports a later refusal on the console", async () => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => undefined);
    let refuse!: () => void;
    project.client().reply = (type) => new Promise((_, reject) => (refuse = () => reject(new ObsRequestError(type, 600, "No input"))));
    await project.run(project.place("Set Input Audio Monitor Type"), { inputName: "Mic", monitorType: { variant: "None" } });
    expect(project.client().sent).toEqual([
      { requestType: "SetInputAudioMonitorType", requestData: { inputName: "Mic", monitorType: "OBS_MONITORING_TYPE_NONE" } },
    ]);
    expect(errors).not.toHaveBeenCalled();
    refuse();
    await vi.waitFor(() => expect(errors).toHaveBeenCalledOnce());
    expect(errors.mock.calls[0]![1]).toMatchObject({ code: 600, comment: "No input" });
  });

  it("Get Source Filter gives None for a filter OBS cannot find, and goes on", async () => {
    project.client().reply = (type) => Promise.reject(new ObsRequestError(type, 600, "No filter was found"));
    expect(await project.run(project.place("Get Source Filter"), { sourceName: "Mic", filterName: "Nope" })).toEqual({ filter: None });
  });

  it("Create Chapter Marker sends no name for None", async () => {
    project.client().reply = async () => ({});
    await project.run(project.place("Create Chapter Marker"), { chapterName: None });
    expect(project.client().sent).toEqual([{ requestType: "CreateRecordChapter", requestData: {} }]);
  });

  it("Get Input List sends no kind when its kind is empty", async () => {
    project.client().reply = async () => ({ inputs: [] });
    await project.run(project.place("Get Input List"), { inputKind: "" });
    expect(project.client().sent).toEqual([{ requestType: "GetInputList", requestData: {} }]);
  });

  it("a JSON output missing from the reply fails the run", async () => {
    project.client().reply = async () => ({});
    await expect(project.run(project.place("Get Input Audio Tracks"), { inputName: "Mic" })).rejects.toThrow("Option.unwrap()");
  });
});

describe("OBS suggestions", () => {
  const suggestions = (name: string, input: string) => (project.place(name).input(input) as DataInput).fetchSuggestions!();

  it("offer scene names, and nothing while the instance is not connected", async () => {
    project.client().reply = async () => ({
      scenes: [
        { sceneName: "A", sceneIndex: 1 },
        { sceneName: "B", sceneIndex: 0 },
      ],
    });
    expect(await suggestions("Set Current Program Scene", "sceneName")).toEqual(["A", "B"]);
    await project.obs.ctx.disconnectInstance(instanceUrl);
    expect(await suggestions("Set Current Program Scene", "sceneName")).toEqual([]);
  });

  it("offer scenes then inputs from one batch", async () => {
    project.client().reply = async (type) =>
      type === "GetSceneList" ? { scenes: [{ sceneName: "S" }] } : { inputs: [{ inputName: "I" }] };
    expect(await suggestions("Create Scene Item", "sourceName")).toEqual(["S", "I"]);
    expect(project.client().batches).toEqual([[{ requestType: "GetSceneList" }, { requestType: "GetInputList", requestData: {} }]]);
  });

  it("offer the filters of the typed source name, also when the input is linked", async () => {
    project.client().reply = async () => ({ filters: [{ filterName: "Gain" }] });
    expect(await suggestions("Remove Source Filter", "filterName")).toEqual(["Gain"]);
    expect(project.client().sent).toEqual([{ requestType: "GetSourceFilterList", requestData: { sourceName: "" } }]);
  });

  it("fail when OBS refuses the request", async () => {
    await expect(suggestions("Remove Input", "inputName")).rejects.toThrow("code 204");
  });
});

describe("OBS value conversions", () => {
  it.each([
    [0, "Center"],
    [5, "Top Left"],
    [10, "Bottom Right"],
    [3, undefined],
    [11, undefined],
  ])("alignment %s is %s", (obs, variant) => {
    expect(alignmentFromObs(obs)).toEqual(variant && { variant });
  });

  it("a scene item transform converts its alignments and bounds type and copies the rest", () => {
    const transform = transformFromObs({ alignment: 5, boundsAlignment: 3, boundsType: "OBS_BOUNDS_NONE", positionX: 12.5, width: 0 });
    expect(transform).toMatchObject({
      alignment: { variant: "Top Left" },
      boundsAlignment: undefined,
      boundsType: { variant: "OBS_BOUNDS_NONE" },
      positionX: 12.5,
      width: 0,
    });
  });
});
