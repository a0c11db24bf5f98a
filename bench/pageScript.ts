// Bundles one export of a benchmark module into a script that a page runs through WebDriver:
// evaluated, it sets `window[global]` to that export.
import { build } from "esbuild";

export async function pageScript(module: string, exported: string, global: string): Promise<string> {
  const bundle = await build({
    stdin: {
      contents: `import { ${exported} } from "./${module}"; window.${global} = ${exported};`,
      resolveDir: __dirname,
      loader: "ts",
    },
    bundle: true,
    format: "iife",
    platform: "browser",
    write: false,
    logLevel: "warning",
  });
  return bundle.outputFiles[0]!.text;
}
