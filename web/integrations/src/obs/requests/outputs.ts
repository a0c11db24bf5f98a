// Request nodes for the virtual camera, the replay buffer, other outputs, the stream and the
// recording.
import { jsonType, types, type Option } from "@kestrolune/engine";
import type { RequestDefinition } from "../requestNode";
import { bool, int, jsonValue, str, typed } from "../requestPins";

const ouputActive = () => bool("outputActive", { name: "Ouput Active" });

export const outputRequests: RequestDefinition[] = [
  { name: "Get Virtual Cam Status", request: "GetVirtualCamStatus", outputs: [ouputActive()] },
  { name: "Toggle Virtual Cam", request: "ToggleVirtualCam", outputs: [ouputActive()] },
  { name: "Start Virtual Cam", request: "StartVirtualCam", noWait: true },
  { name: "Stop Virtual Cam", request: "StopVirtualCam", noWait: true },
  { name: "Get Replay Buffer Status", request: "GetReplayBufferStatus", outputs: [ouputActive()] },
  { name: "Toggle Replay Buffer", request: "ToggleReplayBuffer", outputs: [ouputActive()] },
  { name: "Start Replay Buffer", request: "StartReplayBuffer", noWait: true },
  { name: "Stop Replay Buffer", request: "StopReplayBuffer", noWait: true },
  { name: "Save Replay Buffer", request: "SaveReplayBuffer", noWait: true },
  {
    name: "Get Last Replay Buffer Replay",
    request: "GetLastReplayBufferReplay",
    outputs: [str("savedReplayPath", { name: "Save Replay Path" })],
  },
  {
    name: "Get Output List",
    request: "GetOutputList",
    outputs: [
      typed(
        "outputs",
        () => types.list(jsonType()),
        (list) => (list as unknown[]).map(jsonValue),
      ),
    ],
  },
  {
    // Reads the stream's status; it toggles nothing.
    name: "Toggle Output",
    request: "GetStreamStatus",
    requestData: () => undefined,
    outputs: [
      bool("outputActive"),
      bool("outputReconnecting"),
      str("outputTimecode"),
      int("outputDuration"),
      int("outputBytes"),
      int("outputSkippedFrames"),
      int("outputTotalFrames"),
    ],
  },
  { name: "Toggle Stream", request: "ToggleStream", outputs: [ouputActive()] },
  { name: "Start Stream", request: "StartStream", noWait: true },
  { name: "Stop Stream", request: "StopStream", noWait: true },
  { name: "Send Stream Caption", request: "SendStreamCaption", inputs: [str("captionText")] },
  {
    name: "Get Record Status",
    request: "GetRecordStatus",
    outputs: [bool("outputActive"), bool("outputPaused"), str("outputTimecode"), int("outputDuration"), int("outputBytes")],
  },
  { name: "Toggle Record", request: "ToggleRecord", noWait: true },
  { name: "Start Record", request: "StartRecord" },
  { name: "Stop Record", request: "StopRecord", outputs: [str("outputPath")] },
  {
    name: "Create Chapter Marker",
    request: "CreateRecordChapter",
    inputs: [typed("chapterName", () => types.option(types.string))],
    // Without a name OBS picks one.
    requestData: ({ chapterName }) => {
      const name = chapterName as Option<string>;
      return name.isSome() ? { chapterName: name.value } : {};
    },
  },
  { name: "Toggle Record Paused", request: "ToggleRecordPause" },
  { name: "Pause Record", request: "PauseRecord" },
  { name: "Resume Record", request: "ResumeRecord" },
];
