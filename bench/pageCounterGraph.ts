// Bundled into the running app's page by wss-events.bench.ts: the counter graph in an engine of
// the page's own, with the "WebSocket Server" package's context and nodes, fed the benchmark's
// items in batches as the host's deliveries bring them, but without the host. What it measures
// is what the web view's script engine allows the graph, whatever the delivery costs.
import {
  Core,
  Package,
  deserializeProject,
  logicPackage,
  utilsPackage,
  variablesPackage,
  type SerializedProject,
} from "@kestrolune/engine";
import { createRoot } from "solid-js";
import type { WebSocketServerApi, WebSocketServerItem } from "../web/integrations/src/shared/webSocketServerApi";
import { createWebSocketServerContext, type WebSocketServerContext } from "../web/integrations/src/websocket-server/context";
import { registerWebSocketServerNodes } from "../web/integrations/src/websocket-server/nodes";

export interface PageCounterRun {
  project: SerializedProject;
  port: number;
  senders: number;
  textsEach: number;
  /** Items handed over per task, as one delivery of the host would. */
  batch: number;
}

/** Milliseconds from the first item until the graph's "WSS Emit" has run. */
export async function runPageCounter({ project, port, senders, textsEach, batch }: PageCounterRun): Promise<number> {
  let onItem: ((item: WebSocketServerItem) => void) | undefined;
  let counted: (() => void) | undefined;
  const api: WebSocketServerApi = {
    startServer: async (_port, onData) => ((onItem = onData), () => {}),
    stopServer: () => {},
    sendMessage: async () => (counted?.(), null),
  };
  const core = new Core();
  for (const factory of [logicPackage, utilsPackage, variablesPackage]) core.registerPackage(factory);
  const server = core.registerPackage(() =>
    createRoot(() => {
      let pkg: Package<WebSocketServerContext> | undefined;
      const ctx = createWebSocketServerContext(api, (event) => pkg?.emitEvent(event));
      pkg = new Package<WebSocketServerContext>({ name: "WebSocket Server", ctx });
      registerWebSocketServerNodes(pkg, api);
      return pkg;
    }),
  );
  await server.ctx.startServer(port);
  await core.load((c) => deserializeProject(c, project));

  const items: WebSocketServerItem[] = Array.from({ length: senders }, (_, client) => [client, "Connected"]);
  for (let i = 0; i < textsEach; i++) for (let client = 0; client < senders; client++) items.push([client, { Text: `text ${i}` }]);
  const done = new Promise<void>((ok) => (counted = ok));
  // One task per batch, queued as the host's evaluations are: no timer clamping. The hop is a
  // window.postMessage to this window, which stays in the page's process; a MessageChannel hop
  // in this web view goes through another process and costs over ten times as much, which would
  // be measured as the graph's cost.
  const tag = `pageCounter:${Math.random()}`;
  let next = 0;
  const onMessage = (message: MessageEvent) => {
    if (message.source !== window || message.data !== tag) return;
    const end = Math.min(items.length, next + batch);
    for (; next < end; next++) onItem?.(items[next]);
    if (next < items.length) window.postMessage(tag, "*");
  };
  window.addEventListener("message", onMessage);
  const start = performance.now();
  window.postMessage(tag, "*");
  await done;
  const elapsed = performance.now() - start;
  window.removeEventListener("message", onMessage);
  core.project.dispose();
  return elapsed;
}
