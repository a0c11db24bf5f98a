// Bundles the engine benchmark with Solid's reactive browser build (the server build has no
// reactivity) and runs it in Node with the garbage collector exposed.
import { build } from "esbuild";
import { spawnSync } from "node:child_process";
import { mkdirSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const outDir = join(here, "..", "output");
mkdirSync(outDir, { recursive: true });
const outfile = join(outDir, "engine-bench.mjs");

await build({
  entryPoints: [join(here, "engineBench.ts")],
  bundle: true,
  platform: "node",
  format: "esm",
  conditions: ["browser"],
  outfile,
  logLevel: "warning",
});

const result = spawnSync(process.execPath, ["--expose-gc", outfile], { stdio: "inherit" });
process.exit(result.status ?? 1);
