// Loads the page's nativeFetch, as the desktop application bundles it, into a running app
// as window.__nativeFetch.
import { build } from "esbuild";
import { resolve } from "node:path";
import type { RunningApp } from "./app";

let bundled: string | undefined;

export async function loadNativeFetch(app: RunningApp): Promise<void> {
  bundled ??= (
    await build({
      stdin: {
        contents: 'export { nativeFetch } from "./index";',
        resolveDir: resolve(__dirname, "../../web/bridge/src/fetch"),
        loader: "ts",
      },
      bundle: true,
      format: "iife",
      globalName: "kestroluneFetch",
      platform: "browser",
      write: false,
    })
  ).outputFiles[0].text;
  await app.session.execute(`${bundled}; window.__nativeFetch = kestroluneFetch.nativeFetch; return true;`);
}
