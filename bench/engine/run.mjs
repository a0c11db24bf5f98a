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
// The benchmark to run: engineBench.ts unless another file of this folder is named.
const entry = process.argv[2] ?? "engineBench.ts";
const outfile = join(outDir, entry.replace(/\.ts$/, ".mjs"));

await build({
  entryPoints: [join(here, entry)],
  bundle: true,
  platform: "node",
  format: "esm",
  conditions: ["browser"],
  outfile,
  logLevel: "warning",
  // Node-RED loads its own node files at run time; it stays a package of its own.
  external: ["node-red"],
});

const result = spawnSync(process.execPath, ["--expose-gc", outfile], { stdio: "inherit" });
process.exit(result.status ?? 1);
