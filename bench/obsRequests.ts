// The requests each client round of obs-requests.bench.ts makes with obs-websocket-js: run in
// Node, and bundled into the running app's page on a connection of its own. In the page it
// measures what the client library costs in the web view, without a graph or a node.
import OBSWebSocket from "obs-websocket-js/json";

/** Milliseconds for `count` sequential "GetVersion" requests, connecting and leaving untimed. */
export async function obsRequests(url: string, password: string, count: number): Promise<number> {
  const client = new OBSWebSocket();
  await client.connect(url, password);
  const start = performance.now();
  for (let i = 0; i < count; i++) await client.call("GetVersion");
  const elapsed = performance.now() - start;
  await client.disconnect();
  return elapsed;
}
