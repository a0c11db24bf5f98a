// OBS's replies to every request node's request, recorded from Debian's OBS 29.0.2
// (obs-websocket 5.1.0) by e2e/tools/record-obs-replies.ts.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { ObsRequestError, type RequestData } from "../../src/obs/client";

export type Recorded = { requestType: string; requestData?: RequestData } & (
  { responseData: RequestData } | { requestStatus: { code: number; comment: string } }
);

export const recordedReplies = JSON.parse(readFileSync(join(__dirname, "recordedReplies.json"), "utf8")) as Record<string, Recorded>;

/** The recorded answer as the client gives it: the response data, or OBS's refusal. */
export function recordedAnswer(entry: Recorded): Promise<RequestData> {
  if ("responseData" in entry) return Promise.resolve(entry.responseData);
  return Promise.reject(new ObsRequestError(entry.requestType, entry.requestStatus.code, entry.requestStatus.comment));
}

/**
 * Events that headless OBS here does not send (no vendor plugin, virtual camera, media file or
 * filter rename; no audio levels), in the shape the protocol gives them.
 */
const unrecordedEvents: Record<string, unknown> = {
  ExitStarted: {},
  VendorEvent: { vendorName: "obs-browser", eventType: "emit_event", eventData: { event_name: "x", detail: [1, { a: null }] } },
  CurrentPreviewSceneChanged: { sceneName: "Other" },
  SourceFilterNameChanged: { sourceName: "Mic", oldFilterName: "Gain", filterName: "Boost" },
  VirtualcamStateChanged: { outputActive: true, outputState: "OBS_WEBSOCKET_OUTPUT_STARTED" },
  ReplayBufferSaved: { savedReplayPath: "/tmp/Replay 2026-12-13 22-00-00.mkv" },
  MediaInputPlaybackStarted: { inputName: "Media" },
  MediaInputPlaybackEnded: { inputName: "Media" },
  InputVolumeMeters: {
    inputs: [
      {
        inputName: "Mic",
        inputLevelsMul: [
          [0.5, 0.25, 0.125],
          [0.4, 0.2, 0.1],
        ],
      },
    ],
  },
};

/** Each event kind's data: the first OBS sent while the replies were recorded, else the above. */
export const eventFixtures: Record<string, unknown> = {
  ...(JSON.parse(readFileSync(join(__dirname, "recordedEvents.json"), "utf8")) as Record<string, unknown>),
  ...unrecordedEvents,
};
