// Drives the OBS Websocket panel of the running app's Connections dialog.
import type { RunningApp } from "./app";
import { until } from "./until";

/** Opens the Connections dialog on the OBS Websocket tab. */
export async function openObsPanel(app: RunningApp): Promise<void> {
  // The editor may still be mounting: the dialog's button comes with it.
  await until(
    () =>
      app.session.execute<boolean>(
        `if (!document.querySelector('[role=tabpanel]')) document.querySelector('[title="Connections"]')?.click();
         const tab = [...document.querySelectorAll('[role=tab]')].find((t) => t.textContent === 'OBS Websocket');
         tab?.click();
         return tab?.getAttribute('aria-selected') === 'true' && !!document.querySelector('[role=tabpanel] form');`,
      ),
    (shown) => shown,
    "the OBS Websocket panel",
    20_000,
  );
}

/** Fills the panel's form and submits it; a password of undefined leaves the field untouched. */
export async function addObsInstance(app: RunningApp, url: string, password?: string): Promise<void> {
  await app.session.execute(
    `const [url, password] = arguments;
     const form = document.querySelector('[role=tabpanel] form');
     const set = (name, value) => {
       const field = form.querySelector('[name=' + name + ']');
       field.value = value;
       field.dispatchEvent(new InputEvent('input', { bubbles: true }));
     };
     set('url', url);
     if (password !== null) set('password', password);
     form.querySelector('[type=submit]').click();`,
    url,
    password ?? null,
  );
}

/** The state cell of the row for the URL ("Connected", "Connecting", "Disconnected Connect"), or null. */
export function obsRowState(app: RunningApp, url: string): Promise<string | null> {
  return app.session.execute<string | null>(
    `const row = [...document.querySelectorAll('[role=tabpanel] tbody tr')].find((r) => r.cells[0].textContent === arguments[0]);
     return row ? row.cells[1].textContent.trim() : null;`,
    url,
  );
}

export async function clickObsRowButton(app: RunningApp, url: string, label: "Connect" | "Remove"): Promise<void> {
  await app.session.execute(
    `const row = [...document.querySelectorAll('[role=tabpanel] tbody tr')].find((r) => r.cells[0].textContent === arguments[0]);
     [...row.querySelectorAll('button')].find((b) => b.textContent.trim() === arguments[1]).click();`,
    url,
    label,
  );
}

/** Collects the page's console lines from now on, for `consoleLines`. */
export async function captureConsole(app: RunningApp): Promise<void> {
  await app.session.execute(
    `if (!window.__consoleLines) {
       window.__consoleLines = [];
       for (const level of ['log', 'warn', 'error']) {
         const original = console[level].bind(console);
         console[level] = (...args) => { window.__consoleLines.push(args.map(String).join(' ')); original(...args); };
       }
     }`,
  );
}

export function consoleLines(app: RunningApp): Promise<string[]> {
  return app.session.execute<string[]>("return window.__consoleLines ?? []");
}
