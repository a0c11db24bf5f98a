// The page's linter: typescript-eslint's recommended rules, the type-aware promise rules, Solid's
// rules for components, the layer rules of eslint.layers.mjs, no value-level import cycles, and
// sockets opened only by the integrations' shared connection piece.
// The test command runs it as "eslint" with no warning allowed.
import js from "@eslint/js";
import importX, { createNodeResolver } from "eslint-plugin-import-x";
import solid from "eslint-plugin-solid/configs/typescript";
import globals from "globals";
import tseslint from "typescript-eslint";
import layerRules from "./eslint.layers.mjs";

const sourceExtensions = [".ts", ".tsx", ".mts", ".js", ".mjs"];

/** The one place integration packages open sockets. */
const connectionPiece = "web/integrations/src/shared/connection";
/** The client libraries that open sockets of their own. */
const socketLibraries = "/^(obs-websocket-js|socket\\.io-client|tmi\\.js|vtubestudio)(\\/|$)/";

export default tseslint.config(
  {
    name: "kestrolune/ignores",
    ignores: ["**/node_modules/", "**/dist/", "build/", "native/", "CMakeFiles/", "test-results/", "e2e/output/", "bench/output/"],
  },
  {
    name: "kestrolune/languages",
    languageOptions: { ecmaVersion: 2023, sourceType: "module", globals: { ...globals.node, ...globals.browser } },
    linterOptions: { reportUnusedDisableDirectives: "error" },
  },
  js.configs.recommended,
  tseslint.configs.recommended,
  {
    name: "kestrolune/typescript",
    rules: {
      // A `let` declared first and assigned once later is read by a callback made in between
      // (a package's event sink, a stand-in's own handle); `const` cannot say that.
      "prefer-const": ["error", { ignoreReadBeforeAssign: true }],
      // A leading underscore marks a parameter or binding that is unused on purpose (a callback's
      // fixed signature, a field taken out of an object by destructuring).
      "@typescript-eslint/no-unused-vars": [
        "error",
        { argsIgnorePattern: "^_", varsIgnorePattern: "^_", caughtErrorsIgnorePattern: "^_", ignoreRestSiblings: true },
      ],
    },
  },
  {
    name: "kestrolune/type-aware",
    files: ["**/*.{ts,tsx,mts}"],
    languageOptions: { parserOptions: { projectService: true, tsconfigRootDir: import.meta.dirname } },
    rules: {
      // A promise nobody handles loses its rejection; a promise where a boolean or a void callback
      // is expected is always truthy, or its failure goes nowhere.
      "@typescript-eslint/no-floating-promises": "error",
      "@typescript-eslint/no-misused-promises": "error",
    },
  },
  {
    ...solid,
    name: "kestrolune/solid",
    files: ["web/**/*.tsx"],
    rules: {
      ...solid.rules,
      // Components here read identity props (the item a keyed view shows, the core) once on purpose,
      // and compute branches inside JSX expressions; these rules flagged only such code.
      "solid/reactivity": "off",
      "solid/components-return-once": "off",
      // A static array of cells built once per row, and a style string, are fine in Solid.
      "solid/prefer-for": "off",
      "solid/style-prop": "off",
    },
  },
  {
    name: "kestrolune/import-cycles",
    plugins: { "import-x": importX },
    settings: {
      // The rule parses every module it reaches; TypeScript ones need the TypeScript parser.
      "import-x/parsers": { "@typescript-eslint/parser": [".ts", ".tsx", ".mts"] },
      "import-x/extensions": sourceExtensions,
      "import-x/resolver-next": [createNodeResolver({ extensions: [...sourceExtensions, ".json"] })],
    },
    rules: {
      // Type-only imports are erased from the build and may go both ways; values may not.
      "import-x/no-cycle": ["error", { ignoreExternal: true }],
    },
  },
  {
    name: "kestrolune/connections",
    files: ["web/**/*.{ts,tsx}"],
    ignores: [`${connectionPiece}/**`],
    rules: {
      // Packages open sockets only through the keyed connections, which own their state, time
      // limit, retry rule and the rule that a replaced connection's late events change nothing.
      "no-restricted-syntax": [
        "error",
        {
          selector: "NewExpression[callee.name='WebSocket']",
          message: `Open a page WebSocket through ${connectionPiece} (openPageSocket and the keyed connections).`,
        },
        ...["ImportDeclaration", "ExportNamedDeclaration", "ExportAllDeclaration"].map((node) => ({
          selector: `${node}[importKind!='type'][exportKind!='type'][source.value=${socketLibraries}]`,
          message: `Socket client libraries are reached through ${connectionPiece}/clientLibraries.ts.`,
        })),
      ],
    },
  },
  ...layerRules,
);
