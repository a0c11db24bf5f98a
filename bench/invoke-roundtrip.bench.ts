// Invoke round trip from the page (JSON message, dispatch to a plugin command on the
// shell's runtime, answer evaluated in the page) against the web view's raw round trip
// (postMessage to a handler that evaluates a call straight back, no JSON work). Both run
// in the same page, interleaved in blocks; the medians of the block means are compared.
import { afterAll, beforeAll, it } from "vitest";
import { startApp, type RunningApp } from "../e2e/lib/app";
import { median } from "./stats";

let app: RunningApp;
beforeAll(async () => {
  // 12,000 round trips in one script run: on a busy machine more than WebDriver's default 30 s.
  app = await startApp({ scriptLimitMs: 300_000 });
});
afterAll(async () => {
  await app?.dispose();
});

it("invoke round trip against the raw message round trip", async () => {
  const blocks = 30;
  const perBlock = 200;
  const out = await app.session.evaluate<{ invoke: number[]; raw: number[] }>(
    `async (blocks, perBlock) => {
      const raw = [], invoke = [];
      let pending = null;
      window.__KALIO_RAW_PONG__ = () => { const p = pending; pending = null; p(); };
      const rawOnce = () => new Promise((ok) => { pending = ok; window.webkit.messageHandlers.kalio_raw.postMessage("1"); });
      const invokeOnce = () => window.__KALIO_INVOKE__('plugin:e2e|echo', { value: 'x' });
      for (let i = 0; i < 50; i++) { await rawOnce(); await invokeOnce(); }
      // The page's clock is coarse (about 1 ms), so each sample is a block's mean.
      for (let b = 0; b < blocks; b++) {
        let t = performance.now();
        for (let i = 0; i < perBlock; i++) await rawOnce();
        raw.push((performance.now() - t) / perBlock);
        t = performance.now();
        for (let i = 0; i < perBlock; i++) await invokeOnce();
        invoke.push((performance.now() - t) / perBlock);
      }
      return { raw, invoke };
    }`,
    blocks,
    perBlock,
  );
  const raw = median(out.raw);
  const invoke = median(out.invoke);
  console.log(
    `invoke round trip: median ${(invoke * 1000).toFixed(0)} µs; raw round trip: median ${(raw * 1000).toFixed(0)} µs; ` +
      `ratio ${(invoke / raw).toFixed(2)} (goal at most 1.4; ${blocks} blocks of ${perBlock} calls each)`,
  );
});
