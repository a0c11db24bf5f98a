import { defineConfig } from "vitest/config";
import solid from "vite-plugin-solid";
import { fileURLToPath } from "node:url";

// Under Node, solid-js would resolve to its server build, which has no reactivity.
// Resolve the browser build everywhere so memos and effects run in tests.
const browserConditions = ["browser", "development", "module", "import", "default"];

// Solid component libraries are shipped as source for the bundler; left to Node they would load a
// second, server-side copy of solid-js beside the browser one.
const inlineSolidLibraries = {
  deps: { inline: [/@kobalte\//, /@corvu\//, /solid-/, /@solid-primitives\//, /@tanstack\/solid-query/] },
};

export default defineConfig({
  plugins: [solid({ ssr: false })],
  resolve: { conditions: browserConditions },
  ssr: { resolve: { conditions: browserConditions, externalConditions: browserConditions } },
  test: {
    projects: [
      {
        extends: true,
        test: { name: "layers", root: ".", environment: "node", include: ["web/layers.test.ts"] },
      },
      {
        extends: true,
        test: { name: "engine", root: "web/engine", environment: "node", include: ["test/**/*.test.ts"] },
      },
      {
        extends: true,
        test: { name: "bridge", root: "web/bridge", environment: "node", include: ["test/**/*.test.ts"] },
      },
      {
        extends: true,
        test: {
          name: "ui",
          root: "web/ui",
          environment: "happy-dom",
          include: ["test/**/*.test.{ts,tsx}"],
          server: inlineSolidLibraries,
        },
      },
      {
        extends: true,
        // Stand-in servers run in the test process: "ws" must be its Node build, not the browser
        // stub; the OBS client takes the global WebSocket, as in the page.
        resolve: {
          alias: [
            { find: /^ws$/, replacement: fileURLToPath(new URL("./node_modules/ws/wrapper.mjs", import.meta.url)) },
            { find: /^isomorphic-ws$/, replacement: fileURLToPath(new URL("./node_modules/isomorphic-ws/browser.js", import.meta.url)) },
          ],
        },
        test: {
          name: "integrations",
          root: "web/integrations",
          environment: "happy-dom",
          include: ["test/**/*.test.{ts,tsx}"],
          // The settings panels are built from @kestrolune/ui, which brings Kobalte along; the OBS
          // client is inlined so it takes the test's WebSocket.
          server: { deps: { inline: [...inlineSolidLibraries.deps.inline, /obs-websocket-js/] } },
        },
      },
      {
        extends: true,
        test: {
          name: "desktop",
          root: "web/desktop",
          environment: "happy-dom",
          include: ["test/**/*.test.{ts,tsx}"],
          server: inlineSolidLibraries,
        },
      },
    ],
    passWithNoTests: true,
  },
});
