// Bundled into the running app's page by obs-requests.bench.ts: obs-websocket-js alone in the
// page, on a connection of its own, making the same sequential requests as the Node round. What
// it measures is what the client library costs in the web view, without a graph or a node.
import OBSWebSocket from "obs-websocket-js/json";

/** Milliseconds for `count` sequential "GetVersion" requests, connecting and leaving untimed. */
export async function pageObsRequests(url: string, password: string, count: number): Promise<number> {
  const client = new OBSWebSocket();
  await client.connect(url, password);
  const start = performance.now();
  for (let i = 0; i < count; i++) await client.call("GetVersion");
  const elapsed = performance.now() - start;
  await client.disconnect();
  return elapsed;
}
