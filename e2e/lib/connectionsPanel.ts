// Drives a package's settings panel in the running app's Connections dialog.
import type { RunningApp } from "./app";
import { until } from "./until";

/** Opens the Connections dialog (unless it is open) and selects the package's tab. */
export async function openPanel(app: RunningApp, name: string): Promise<void> {
  await until(
    () =>
      app.session.execute<boolean>(
        `const name = arguments[0];
         if (!document.querySelector('[role=dialog]')) document.querySelector('[title="Connections"]')?.click();
         const tab = [...document.querySelectorAll('[role=tab]')].find((t) => t.textContent === name);
         // The tabs select on a mouse's pointer-down; a plain click() is not one.
         if (tab && tab.getAttribute('aria-selected') !== 'true') {
           const press = { bubbles: true, cancelable: true, pointerType: 'mouse', button: 0, pointerId: 1 };
           tab.dispatchEvent(new PointerEvent('pointerdown', press));
           tab.dispatchEvent(new PointerEvent('pointerup', press));
         }
         return tab?.getAttribute('aria-selected') === 'true';`,
        name,
      ),
    (selected) => selected,
    `the ${name} tab`,
    20_000,
  );
}

/** The selected panel's text as shown. */
export function panelText(app: RunningApp): Promise<string> {
  return app.session.execute<string>("return document.querySelector('[role=tabpanel]')?.innerText ?? ''");
}

/** Waits until the panel's text passes the check; answers it. */
export function panelShows(app: RunningApp, check: (text: string) => boolean, what: string, timeoutMs = 10_000): Promise<string> {
  return until(() => panelText(app), check, what, timeoutMs);
}

/**
 * Clicks the panel's button with this text; within the table row whose text includes `row`
 * when given. Waits for the button (a panel loads the first time it is shown).
 */
export async function clickPanelButton(app: RunningApp, text: string, row?: string): Promise<void> {
  await until(
    () =>
      app.session.execute<boolean>(
        `const [text, row] = arguments;
         const panel = document.querySelector('[role=tabpanel]');
         if (!panel) return false;
         const scope = row === null ? [panel] : [...panel.querySelectorAll('tr')].filter((r) => r.innerText.includes(row));
         const button = scope.flatMap((s) => [...s.querySelectorAll('button')]).find((b) => b.textContent.trim() === text);
         button?.click();
         return button !== undefined;`,
        text,
        row ?? null,
      ),
    (clicked) => clicked,
    `a "${text}" button${row ? ` in the row of ${row}` : ""}`,
  );
}

/** Types into the panel's form field (replacing its text) and submits the form, once the form is there. */
export async function submitPanelForm(app: RunningApp, value: string): Promise<void> {
  await until(
    () =>
      app.session.execute<boolean>(
        `const input = document.querySelector('[role=tabpanel] form input');
         const button = document.querySelector('[role=tabpanel] form button[type=submit]');
         if (!input || !button || input.disabled) return false;
         input.value = arguments[0];
         input.dispatchEvent(new Event('input', { bubbles: true }));
         button.click();
         return true;`,
        value,
      ),
    (submitted) => submitted,
    "the panel's form",
  );
}

/** A local-storage item of the running page. */
export function storedItem(app: RunningApp, key: string): Promise<string | null> {
  return app.session.execute<string | null>("return localStorage.getItem(arguments[0])", key);
}

/** Reloads the page as it is (storage kept) and waits for the new page's editor. */
export async function reloadPage(app: RunningApp): Promise<void> {
  await app.session.execute("window.__oldPage = true; location.reload();");
  await until(
    () =>
      app.session
        .execute<boolean>("return !window.__oldPage && document.readyState === 'complete' && document.querySelector('[data-testid=editor]') !== null")
        .catch(() => false),
    (ready) => ready,
    "the reloaded page",
    20_000,
  );
}
