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
 * Clicks the shown panel's button with this label, in the table row that holds `rowText` when
 * one is given; resolves false when there is no such button (yet).
 */
export function clickPanelButton(app: RunningApp, label: string, rowText?: string): Promise<boolean> {
  return app.session.execute<boolean>(
    `const [label, rowText] = arguments;
     const panel = document.querySelector('[role=tabpanel]');
     const scopes = rowText ? [...panel.querySelectorAll('tr')].filter((row) => row.textContent.includes(rowText)) : [panel];
     const button = scopes.flatMap((scope) => [...scope.querySelectorAll('button')]).find((b) => b.textContent === label && !b.disabled);
     button?.click();
     return Boolean(button);`,
    label,
    rowText ?? null,
  );
}
