// Drives a package's settings panel in the Connections dialog of the running app.
import type { RunningApp } from "./app";
import { newPageEditor } from "./storedProject";
import { until } from "./until";

/** Opens the Connections dialog (when it is not open) and selects the package's tab. */
export async function openSettingsPanel(app: RunningApp, name: string): Promise<void> {
  await until(
    () =>
      app.session.execute<boolean>(
        `if (!document.querySelector('[role=dialog]')) document.querySelector('[title="Connections"]')?.click();
         const tab = [...document.querySelectorAll('[role=tab]')].find((t) => t.textContent === arguments[0]);
         tab?.click();
         // A tab that is not yet selected may want a mouse's pointer-down rather than a click.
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
  );
}

/** The shown panel's text, lines joined by newlines. */
export function panelText(app: RunningApp): Promise<string> {
  return app.session.execute<string>("return document.querySelector('[role=tabpanel]')?.innerText ?? ''");
}

/** Clicks the shown panel's first button with this text (within the table row that holds `row`, when given). */
export async function clickPanelButton(app: RunningApp, text: string, row?: string): Promise<void> {
  await until(
    () =>
      app.session.execute<boolean>(
        `const panel = document.querySelector('[role=tabpanel]');
         const scopes = arguments[1] ? [...panel.querySelectorAll('tr')].filter((tr) => tr.textContent.includes(arguments[1])) : [panel];
         const button = scopes.flatMap((s) => [...s.querySelectorAll('button')]).find((b) => b.textContent.trim() === arguments[0] && !b.disabled);
         button?.click();
         return button !== undefined;`,
        text,
        row ?? null,
      ),
    (clicked) => clicked,
    `the "${text}" button`,
  );
}

/** Types into the shown panel's field with this placeholder (unless `value` is null) and submits its form. */
export async function submitPanelForm(app: RunningApp, placeholder: string, value: string | null): Promise<void> {
  await until(
    () =>
      app.session.execute<boolean>(
        `const input = document.querySelector('[role=tabpanel] input[placeholder="' + arguments[0] + '"]');
         if (!input) return false;
         if (arguments[1] !== null) {
           Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, arguments[1]);
           input.dispatchEvent(new Event('input', { bubbles: true }));
         }
         input.form.requestSubmit();
         return true;`,
        placeholder,
        value,
      ),
    (done) => done,
    `the form with "${placeholder}"`,
  );
}

/** Records the page's console errors from now on (run failures are reported there). */
export async function watchConsoleErrors(app: RunningApp): Promise<void> {
  await app.session.execute(`window.__consoleErrors = [];
    const original = console.error;
    console.error = (...args) => { window.__consoleErrors.push(args.map((a) => a instanceof Error ? a.message : String(a)).join(" ")); original(...args); };`);
}

export function consoleErrors(app: RunningApp): Promise<string[]> {
  return app.session.execute<string[]>("return window.__consoleErrors ?? []");
}

/** The text of the shown panel's table row that holds `contains`, its whitespace collapsed; "" when there is none. */
export function panelRowText(app: RunningApp, contains: string): Promise<string> {
  return app.session.execute<string>(
    `const row = [...document.querySelectorAll('[role=tabpanel] tr')].find((tr) => tr.textContent.includes(arguments[0]));
     return row ? row.innerText.replace(/\\s+/g, ' ').trim() : '';`,
    contains,
  );
}

/** Waits until the shown panel's text passes the check; answers it. */
export function panelShows(app: RunningApp, check: (text: string) => boolean, what: string, timeoutMs = 10_000): Promise<string> {
  return until(() => panelText(app), check, what, timeoutMs);
}

/** Replaces the text of the shown panel's only form field (one without a placeholder, say) and submits the form. */
export async function submitPanelField(app: RunningApp, value: string): Promise<void> {
  await until(
    () =>
      app.session.execute<boolean>(
        `const input = document.querySelector('[role=tabpanel] form input');
         if (!input || input.disabled) return false;
         Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, arguments[0]);
         input.dispatchEvent(new Event('input', { bubbles: true }));
         input.form.requestSubmit();
         return true;`,
        value,
      ),
    (done) => done,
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
  await newPageEditor(app);
}

/**
 * Clicks the shown panel's enabled button with this text whose innermost surrounding element
 * holds `near` (the line it stands on, such as "Chat Disconnected"), where one row has several
 * buttons of the same text.
 */
export async function clickPanelButtonNear(app: RunningApp, text: string, near: string): Promise<void> {
  await until(
    () =>
      app.session.execute<boolean>(
        `const [text, near] = arguments;
         const panel = document.querySelector('[role=tabpanel]');
         if (!panel) return false;
         const distance = (button) => {
           let depth = 0;
           for (let e = button; e && panel.contains(e); e = e.parentElement, depth++) if (e.textContent.includes(near)) return depth;
           return Infinity;
         };
         const [best] = [...panel.querySelectorAll('button')]
           .filter((b) => b.textContent.trim() === text && !b.disabled)
           .map((b) => [distance(b), b])
           .filter(([d]) => d !== Infinity)
           .sort((a, b) => a[0] - b[0]);
         best?.[1].click();
         return best !== undefined;`,
        text,
        near,
      ),
    (clicked) => clicked,
    `the "${text}" button by "${near}"`,
  );
}
