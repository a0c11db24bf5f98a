import { defineConfig } from "vitest/config";

// End-to-end tests drive the real binary (WebDriver) or the page in Chromium;
// they share one display, so they run one file at a time.
export default defineConfig({
  test: {
    root: "e2e",
    include: ["tests/**/*.test.ts"],
    testTimeout: 120_000,
    hookTimeout: 120_000,
    fileParallelism: false,
    passWithNoTests: true,
  },
});
