// The Connections dialog of the running app: opening it on one package's settings panel and
// reading that panel.
import type { RunningApp } from "./app";
import { until } from "./until";

/** Opens the dialog (when it is not open) and selects the package's tab. */
export async function showConnectionsTab(app: RunningApp, packageName: string): Promise<void> {
  await app.session.execute("if (!document.querySelector('[role=dialog]')) document.querySelector('[title=\"Connections\"]').click()");
  await until(
    () =>
      app.session.execute<boolean>(
        "const tab = [...document.querySelectorAll('[role=tab]')].find((t) => t.textContent === arguments[0]); tab?.click(); return tab?.getAttribute('aria-selected') === 'true'",
        packageName,
      ),
    (selected) => selected,
    `the ${packageName} tab`,
  );
}

/** The shown panel's text. */
export function panelText(app: RunningApp): Promise<string> {
  return app.session.execute<string>("return document.querySelector('[role=tabpanel]')?.innerText ?? ''");
}

/** Waits until the shown panel's text passes `done`; answers that text. */
export function untilPanel(app: RunningApp, done: (text: string) => boolean, what: string, timeoutMs = 15_000): Promise<string> {
  return until(() => panelText(app), done, what, timeoutMs);
}

/** Records the failures of graph runs the page reports from now on (until it reloads). */
export async function watchRunFailures(app: RunningApp): Promise<() => Promise<string[]>> {
  await app.session.execute(`window.__failures = [];
    const original = console.error;
    console.error = (...args) => { window.__failures.push(args.map((a) => a instanceof Error ? a.message : String(a)).join(" ")); original(...args); };`);
  return () => app.session.execute<string[]>("return window.__failures ?? []");
}
