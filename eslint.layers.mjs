// The page's layers and what each may import, as ESLint flat-config entries: spread the default
// export into eslint.config.mjs. The layers import downwards only:
//   desktop -> integrations -> ui -> engine, bridge
// engine and bridge import neither each other nor anything above them. e2e/ and bench/ are no
// layer and may import any of them. web/layers.test.ts checks the same table by its own reading
// of the imports, which also catches a pattern here that stops matching.

/** @typedef {{ name: string, folder: string, packageName: string, mayImport: string[] }} Layer */

/** @type {Layer[]} top to bottom */
export const layers = [
  { name: "desktop", folder: "web/desktop", packageName: "@kestrolune/desktop", mayImport: ["integrations", "ui", "engine", "bridge"] },
  { name: "integrations", folder: "web/integrations", packageName: "@kestrolune/integrations", mayImport: ["ui", "engine", "bridge"] },
  { name: "ui", folder: "web/ui", packageName: "@kestrolune/ui", mayImport: ["engine", "bridge"] },
  { name: "engine", folder: "web/engine", packageName: "@kestrolune/engine", mayImport: [] },
  { name: "bridge", folder: "web/bridge", packageName: "@kestrolune/bridge", mayImport: [] },
];

/** @param {Layer} layer */
function importPatternsOf(layer) {
  const dir = layer.folder.split("/").pop();
  // By package name, and by a relative path into the layer's sources or tests.
  return [layer.packageName, `${layer.packageName}/**`, `**/${dir}/src`, `**/${dir}/src/**`, `**/${dir}/test/**`];
}

export default layers.map((layer) => ({
  name: `kestrolune/layers/${layer.name}`,
  files: [`${layer.folder}/**/*.{ts,tsx,js,jsx,mjs}`],
  rules: {
    "no-restricted-imports": [
      "error",
      {
        patterns: layers
          .filter((other) => other !== layer && !layer.mayImport.includes(other.name))
          .map((other) => ({
            group: importPatternsOf(other),
            message: `web/${layer.name} may not import web/${other.name}: layers import downwards only (desktop -> integrations -> ui -> engine, bridge).`,
          })),
      },
    ],
  },
}));
