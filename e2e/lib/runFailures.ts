// The failures of graph runs in the running page: the engine reports them on the console,
// which WebDriver does not show, so the page's console.error is watched from the test.
import type { RunningApp } from "./app";

/** Starts collecting the page's console errors; call once the page to watch has loaded. */
export async function watchRunFailures(app: RunningApp): Promise<void> {
  await app.session.execute(`
    const seen = (window.__runFailures = []);
    const original = console.error.bind(console);
    console.error = (...args) => {
      seen.push(args.map((a) => (a instanceof Error ? a.name + ": " + a.message : typeof a === "string" ? a : JSON.stringify(a))).join(" "));
      original(...args);
    };`);
}

/** The console errors seen since watchRunFailures, oldest first. */
export function runFailures(app: RunningApp): Promise<string[]> {
  return app.session.execute<string[]>("return window.__runFailures ?? []");
}
