import { defineConfig } from "vitest/config";

// Benchmarks are run by hand (see bench/README.md); they print ratios and assert nothing
// about time.
export default defineConfig({
  test: {
    root: "bench",
    include: ["*.bench.ts"],
    testTimeout: 600_000,
    hookTimeout: 120_000,
    fileParallelism: false,
  },
});
