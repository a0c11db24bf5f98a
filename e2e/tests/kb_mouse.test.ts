import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startApp, type RunningApp } from "../lib/app";
import { until } from "../lib/until";
import { PageRejection } from "../lib/webdriver";

let app: RunningApp;

beforeAll(async () => {
  app = await startApp();
  // Page listeners on both key events, through the host's page runtime as the bridge does it.
  await app.session.evaluate(`async () => {
    const rt = window.__KALIO_INTERNALS__;
    window.__keyEvents = [];
    for (const name of ['plugin:kb-mouse:key-down', 'plugin:kb-mouse:key-up']) {
      const handler = rt.transformCallback((e) => window.__keyEvents.push([e.event, e.payload]));
      await window.__KALIO_INVOKE__('kalio', { __kalioModule: 'Event', message: { cmd: 'listen', event: name, windowLabel: null, handler } });
    }
  }`);
});

afterAll(async () => {
  await app?.dispose();
});

const keyEvents = () => app.session.evaluate<Array<[string, unknown]>>("() => window.__keyEvents");

const keyEventsUntil = (last: string) =>
  until(keyEvents, (events) => events.some(([, p]) => JSON.stringify(p) === last), `${last} among the page's key events`, 5_000);

describe("kb-mouse in the running app", () => {
  it("keys it simulates come back to the page as key events", async () => {
    // The listener thread starts with the app; tap until the page hears it.
    const tap = `() => window.__KALIO_INVOKE__('plugin:kb-mouse|simulate_keys', { keys: ['Pause'], holdDuration: 0 })`;
    const heard = (events: Array<[string, unknown]>) => events.some(([name]) => name === "plugin:kb-mouse:key-up");
    await until(
      async () => {
        const events = await keyEvents();
        if (!heard(events)) expect(await app.session.evaluate(tap)).toBeNull();
        return events;
      },
      heard,
      "the page to hear a simulated key",
      5_000,
    );
    await app.session.evaluate("() => { window.__keyEvents = []; }");

    expect(
      await app.session.evaluate(
        "() => window.__KALIO_INVOKE__('plugin:kb-mouse|simulate_keys', { keys: ['ShiftLeft', 'KeyQ'], holdDuration: 30 })",
      ),
    ).toBeNull();
    const events = await keyEventsUntil('{"key":"KeyQ","appFocused":false}');
    expect(events).toEqual([
      ["plugin:kb-mouse:key-down", { key: "ShiftLeft", appFocused: false }],
      ["plugin:kb-mouse:key-down", { key: "KeyQ", appFocused: false }],
      ["plugin:kb-mouse:key-up", { key: "ShiftLeft", appFocused: false }],
      ["plugin:kb-mouse:key-up", { key: "KeyQ", appFocused: false }],
    ]);
  });

  it("refuses an argument that does not decode, with the shell's argument error", async () => {
    let reason: unknown;
    try {
      await app.session.evaluate("() => window.__KALIO_INVOKE__('plugin:kb-mouse|simulate_keys', { keys: ['KeyAA'], holdDuration: 0 })");
    } catch (e) {
      if (!(e instanceof PageRejection)) throw e;
      reason = e.reason;
    }
    expect(String(reason)).toContain("refused argument keys");
    expect(
      await app.session.evaluate("() => window.__KALIO_INVOKE__('plugin:kb-mouse|set_mouse_position', { x: 100, y: 200, absolute: true })"),
    ).toBeNull();
  });
});
