// OBS's replies to every request node's request, recorded from Debian's OBS 29.0.2
// (obs-websocket 5.1.0) by e2e/tools/record-obs-replies.ts.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { ObsRequestError, type RequestData } from "../../src/obs/client";

export type Recorded = { requestType: string; requestData?: RequestData } & (
  | { responseData: RequestData }
  | { requestStatus: { code: number; comment: string } }
);

export const recordedReplies = JSON.parse(readFileSync(join(__dirname, "recordedReplies.json"), "utf8")) as Record<string, Recorded>;

/** The recorded answer as the client gives it: the response data, or OBS's refusal. */
export function recordedAnswer(entry: Recorded): Promise<RequestData> {
  if ("responseData" in entry) return Promise.resolve(entry.responseData);
  return Promise.reject(new ObsRequestError(entry.requestType, entry.requestStatus.code, entry.requestStatus.comment));
}
