// Package tests against real peers: the sockets stay real while the timers the package and its
// client library set (attempt limits, retries, request timeouts) run on the test's clock, so a
// test moves time on instead of sleeping through a retry delay.
import { vi } from "vitest";

/** Fakes the timers from now until `vi.useRealTimers()`. */
export const driveTimers = () => vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval"] });

// Taken as the module loads, before any test fakes the timers.
const realSetTimeout = globalThis.setTimeout;

/**
 * Polls `check` in real time until it holds: what a peer does over the network. Unlike
 * `vi.waitUntil`, it never moves a driven clock on, so a test can tell the moment a limit passes.
 */
export async function untilTrue(check: () => boolean, timeoutMs = 20_000): Promise<void> {
  const end = Date.now() + timeoutMs;
  while (!check()) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${check.toString()}`);
    await new Promise((resolve) => realSetTimeout(resolve, 5));
  }
}
