// The page's RPC client as the desktop application bundles it, for loading into a running
// application's page; it lands on `window.__rpc` (`rpcClient`, `RpcError`, and the raw window
// events `shellTransportEvents` for replies the client does not surface).
import { build } from "esbuild";
import { resolve } from "node:path";
import type { RunningApp } from "./app";
import { until } from "./until";

let bundled: Promise<string> | undefined;

function bundleRpcClient(): Promise<string> {
  bundled ??= build({
    stdin: {
      contents:
        'export { rpcClient } from "./instance"; export { RpcError } from "./error"; export { shellTransportEvents } from "./shellEvents";',
      resolveDir: resolve(__dirname, "../../web/bridge/src/rpc"),
      loader: "ts",
    },
    bundle: true,
    format: "iife",
    globalName: "kestroluneRpc",
    platform: "browser",
    write: false,
  }).then((out) => out.outputFiles[0].text);
  return bundled;
}

export async function loadRpcClient(app: RunningApp): Promise<void> {
  const client = await bundleRpcClient();
  await app.session.execute(`${client}; window.__rpc = kestroluneRpc; return true;`);
}

/** Waits until the page has loaded again after a reload, so the RPC client is gone until loaded anew. */
export async function untilReloaded(app: RunningApp): Promise<void> {
  await until(
    () =>
      app.session
        .execute<boolean>("return document.readyState === 'complete' && !window.__rpc && typeof window.__KALIO_INVOKE__ === 'function'")
        .catch(() => false),
    (ready) => ready,
    "the reloaded page",
  );
}
