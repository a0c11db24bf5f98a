// @vitest-environment node
import { ESLint } from "eslint";
import { resolve } from "node:path";
import { describe, expect, it } from "vitest";

// The linter lets only the shared connection piece open a socket or reach a socket client library.
const root = resolve(__dirname, "../../../..") + "/";
// Only the rule under test runs, without type information: planted files are in no project.
const eslint = new ESLint({
  cwd: root,
  overrideConfig: { languageOptions: { parserOptions: { projectService: false } } },
  ruleFilter: ({ ruleId }) => ruleId === "no-restricted-syntax",
});

async function socketRuleMessages(file: string, text: string): Promise<number> {
  const [result] = await eslint.lintText(text, { filePath: `${root}${file}` });
  return result.messages.filter((message) => message.ruleId === "no-restricted-syntax").length;
}

describe("the socket lint rule", () => {
  it.each([
    ["web/integrations/src/obs/planted.ts", 'export const ws = new WebSocket("ws://127.0.0.1:1");\n', 1],
    ["web/integrations/src/streamlabs/planted.ts", 'import io from "socket.io-client";\nexport const open = io;\n', 1],
    ["web/integrations/src/vtube-studio/planted.ts", 'import { ApiClient } from "vtubestudio";\nexport const made = ApiClient;\n', 1],
    ["web/integrations/src/obs/planted.ts", 'export { default } from "obs-websocket-js/json";\n', 1],
    ["web/integrations/src/twitch/planted.ts", 'import type { ChatUserstate } from "tmi.js";\nexport type State = ChatUserstate;\n', 0],
    ["web/desktop/src/planted.ts", 'export const ws = new WebSocket("ws://127.0.0.1:1");\n', 1],
    [
      "web/integrations/src/shared/connection/planted.ts",
      'import io from "socket.io-client";\nexport const ws = new WebSocket("ws://127.0.0.1:1");\nexport const open = io;\n',
      0,
    ],
  ])(
    "in %s: %j is flagged %i times",
    async (file, text, flagged) => {
      expect(await socketRuleMessages(file, text)).toBe(flagged);
    },
    60_000,
  );
});
