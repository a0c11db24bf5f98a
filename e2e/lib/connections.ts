// Drives a package's settings panel in the running app's Connections dialog.
import type { RunningApp } from "./app";
import { until } from "./until";

/** Opens the Connections dialog (when it is not open) and selects the package's tab. */
export async function openConnectionsTab(app: RunningApp, packageName: string): Promise<void> {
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

/** The shown panel's text as laid out. */
export function panelText(app: RunningApp): Promise<string> {
  return app.session.execute<string>("return document.querySelector('[role=tabpanel]')?.innerText ?? ''");
}

/**
 * Clicks the shown panel's enabled button with this label; with `near`, the one whose innermost
 * surrounding element holds that text (the row or line it belongs to). Resolves false when there
 * is no such button (yet).
 */
export function clickPanelButton(app: RunningApp, label: string, near?: string): Promise<boolean> {
  return app.session.execute<boolean>(
    `const [label, near] = arguments;
     const panel = document.querySelector('[role=tabpanel]');
     if (!panel) return false;
     const distance = (button) => {
       let depth = 0;
       for (let e = button; e && panel.contains(e); e = e.parentElement, depth++) if (!near || e.textContent.includes(near)) return depth;
       return Infinity;
     };
     const [best] = [...panel.querySelectorAll('button')]
       .filter((b) => b.textContent === label && !b.disabled)
       .map((b) => [distance(b), b])
       .filter(([d]) => d !== Infinity)
       .sort((a, b) => a[0] - b[0]);
     best?.[1].click();
     return Boolean(best);`,
    label,
    near ?? null,
  );
}
