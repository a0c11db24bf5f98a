import { defineConfig } from "vitest/config";

// Tools run by hand against real peers (see each file's header); not part of the test command.
export default defineConfig({
  test: { root: "e2e/tools", include: ["record-*.ts"], testTimeout: 300_000, hookTimeout: 120_000 },
});
