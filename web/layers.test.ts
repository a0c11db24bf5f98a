// Checks the layer table of eslint.layers.mjs against every import in web/ by its own reading of
// the imports. The linter applies the same table through glob patterns; this test keeps the table
// itself right and catches an import form that a pattern would miss.
import { readdirSync, readFileSync } from "node:fs";
import { dirname, join, relative, resolve, sep } from "node:path";
import { describe, expect, it } from "vitest";
import { layers, type Layer } from "../eslint.layers.mjs";

const repo = resolve(__dirname, "..");

/** Static imports and re-exports (also `import type`, over several lines), bare imports and `import()`. */
const importPattern = /(?:^|[\s;])(?:import|export)\s(?:[^;"'`]*?\sfrom\s*)?["']([^"']+)["']|\bimport\(\s*["']([^"']+)["']\s*\)/g;

function importSpecifiers(source: string): string[] {
  return [...source.matchAll(importPattern)].map((match) => match[1] ?? match[2]);
}

function layerOfPath(path: string): Layer | undefined {
  const inRepo = relative(repo, path).split(sep).join("/");
  return layers.find((layer) => inRepo === layer.folder || inRepo.startsWith(`${layer.folder}/`));
}

/** The layer an import reaches: by package name, or by where a relative path lands. */
function layerOfImport(fromFile: string, specifier: string): Layer | undefined {
  if (specifier.startsWith(".")) return layerOfPath(resolve(dirname(fromFile), specifier));
  return layers.find((layer) => specifier === layer.packageName || specifier.startsWith(`${layer.packageName}/`));
}

function violation(fromFile: string, specifier: string): string | undefined {
  const from = layerOfPath(fromFile);
  const to = layerOfImport(fromFile, specifier);
  if (!from || !to || from === to || from.mayImport.includes(to.name)) return undefined;
  return `${relative(repo, fromFile)} imports "${specifier}" (${from.name} -> ${to.name})`;
}

function sourceFiles(folder: string): string[] {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    if (entry.name === "node_modules" || entry.name === "dist") return [];
    const path = join(folder, entry.name);
    if (entry.isDirectory()) return sourceFiles(path);
    return /\.(ts|tsx|js|jsx|mjs)$/.test(entry.name) ? [path] : [];
  });
}

describe("layer check", () => {
  it.each([
    ["web/desktop/src/a.ts", "@kestrolune/integrations", undefined],
    ["web/integrations/src/midi/a.tsx", "@kestrolune/ui", undefined],
    ["web/ui/src/a.tsx", "@kestrolune/engine", undefined],
    ["web/integrations/test/midi/a.ts", "../../../bridge/test/shell/fakeHost", undefined],
    ["web/ui/src/kit/a.tsx", "./classNames", undefined],
    ["web/ui/src/a.tsx", "solid-js", undefined],
    ["web/ui/src/a.tsx", "@kestrolune/desktop", "ui -> desktop"],
    ["web/ui/src/widgets/a.tsx", "../../../integrations/src/midi", "ui -> integrations"],
    ["web/integrations/src/a.ts", "@kestrolune/desktop/src/app/context", "integrations -> desktop"],
    ["web/engine/src/a.ts", "@kestrolune/bridge", "engine -> bridge"],
    ["web/bridge/test/a.ts", "../../engine/src/index", "bridge -> engine"],
    ["web/engine/src/a.ts", "@kestrolune/ui", "engine -> ui"],
  ])("%s importing %s", (file, specifier, expected) => {
    const found = violation(join(repo, file), specifier);
    if (expected === undefined) expect(found).toBeUndefined();
    else expect(found).toContain(`(${expected})`);
  });

  it("finds every form of import in a source text", () => {
    const source = [
      'import { a } from "one";',
      'import type {\n  B,\n  C,\n} from "two";',
      'export { d } from "three";',
      'export * from "four";',
      'import "five";',
      'const lazy = () => import("six");',
      'const text = "from here";',
    ].join("\n");
    expect(importSpecifiers(source)).toEqual(["one", "two", "three", "four", "five", "six"]);
  });

  it("no file in web/ imports a layer it may not use", () => {
    const found = layers.flatMap((layer) =>
      sourceFiles(join(repo, layer.folder)).flatMap((file) =>
        importSpecifiers(readFileSync(file, "utf8")).flatMap((specifier) => violation(file, specifier) ?? []),
      ),
    );
    expect(found).toEqual([]);
  });
});
