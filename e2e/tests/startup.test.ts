import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { existsSync, mkdirSync, statSync } from "node:fs";
import { join } from "node:path";
import { freshFolders, saveScreenshot, startApp, type RunningApp } from "../lib/app";
import { PageRejection } from "../lib/webdriver";
import { until } from "../lib/until";
import { topLevelWindows } from "../lib/x11";

let app: RunningApp;

const identifier = "app.kestrolune.desktop";

beforeAll(async () => {
  // An installation from before the app kept its folders private.
  const folders = freshFolders();
  mkdirSync(join(folders.data, identifier, "webview"), { recursive: true, mode: 0o755 });
  app = await startApp({ folders });
});

afterAll(async () => {
  await app?.dispose();
});

async function rejection(fn: string, ...args: unknown[]): Promise<unknown> {
  try {
    await app.session.evaluate(fn, ...args);
  } catch (e) {
    if (e instanceof PageRejection) return e.reason;
    throw e;
  }
  throw new Error("the call resolved");
}

describe("start-up", () => {
  it("opens one window titled Kestrolune, 800 by 600, showing the compiled-in page", async () => {
    const windows = topLevelWindows().filter((w) => w.title === "Kestrolune");
    expect(windows).toHaveLength(1);
    expect(windows[0]).toMatchObject({ width: 800, height: 600 });
    expect(await app.session.windowRect()).toMatchObject({ width: 800, height: 600 });
    expect(await app.session.url()).toBe("kestrolune://localhost/index.html");
    // The page renders on its own time after the load (every package registers first).
    const text = await until(
      () => app.session.execute<string>("return document.querySelector('[data-testid=app-root]')?.textContent ?? ''"),
      (t) => t.includes("New Project"),
      "the empty project in the page",
      30_000,
    );
    expect(text).toContain("New Project");
    expect(await app.session.execute("return window.__KALIO_INTERNALS__.metadata.currentWindow.label")).toBe("main");
    const shot = await saveScreenshot(app.session, "startup-window");
    expect(existsSync(shot) && statSync(shot).size > 1000).toBe(true);
  });

  it("keeps its data and cache folders to their owner, also ones made before", () => {
    const { data, cache } = app.folders;
    for (const dir of [
      join(data, identifier),
      join(data, identifier, "webview"),
      join(cache, identifier),
      join(cache, identifier, "webview"),
    ])
      expect([dir, statSync(dir).mode & 0o777]).toEqual([dir, 0o700]);
  });

  it("reports itself to WebDriver under its own name", () => {
    expect(app.session.capabilities.browserName).toBe("Kestrolune");
  });
});

describe("invoke", () => {
  it("refuses application command names it does not hold, exactly", async () => {
    expect(await rejection("() => window.__KALIO_INVOKE__('Fetch')")).toBe("command Fetch not found");
    expect(await rejection("() => window.__KALIO_INVOKE__('')")).toBe("command  not found");
  });

  it("routes plugin commands to the plugin, which refuses names it does not have", async () => {
    expect(await app.session.evaluate("() => window.__KALIO_INVOKE__('plugin:e2e|echo', { value: 'hi' })")).toBe("hi");
    expect(await rejection("() => window.__KALIO_INVOKE__('plugin:e2e|open_input', {})")).toBe("command open_input not found");
  });

  it("refuses missing and mistyped arguments, naming key, command and reason", async () => {
    expect(await rejection("() => window.__KALIO_INVOKE__('plugin:e2e|echo', {})")).toBe(
      "command plugin:e2e|echo refused argument value: missing required key value",
    );
    expect(await rejection("() => window.__KALIO_INVOKE__('plugin:e2e|echo', { value: 7 })")).toBe(
      "command plugin:e2e|echo refused argument value: value is not a string",
    );
  });

  it("hands byte results to the page as a Uint8Array", async () => {
    const out = await app.session.evaluate<{ bytes: number[] }>("() => window.__KALIO_INVOKE__('plugin:e2e|bytes', { count: 300 })");
    expect(out.bytes).toHaveLength(300);
    expect(out.bytes.slice(250, 260)).toEqual([250, 251, 252, 253, 254, 255, 0, 1, 2, 3]);
  });
});

describe("window events", () => {
  const listen = `(event) => new Promise((resolve) => {
    const internals = window.__KALIO_INTERNALS__;
    const handler = internals.transformCallback((e) => resolve(e));
    window.__KALIO_INVOKE__('kalio', { __kalioModule: 'Event', message: { cmd: 'listen', event, windowLabel: null, handler } })
      .then((id) => { window.__lastListen = id; });
    window.__listening = true;
  })`;
  // The host has registered the listener once its id is back.
  const listening = () =>
    until(() => app.session.execute<boolean>("return window.__lastListen !== undefined"), Boolean, "the listener", 10_000, 20);

  it("a host emit reaches a page listener", async () => {
    const heard = app.session.evaluate(listen, "e2e:host-says");
    await listening();
    await app.session.evaluate("() => window.__KALIO_INVOKE__('plugin:e2e|emit', { event: 'e2e:host-says', payload: { n: 1 } })");
    expect(await heard).toMatchObject({ event: "e2e:host-says", windowLabel: "main", payload: { n: 1 } });
  });

  it("a page emit reaches a host listener", async () => {
    await app.session.execute("window.__lastListen = undefined");
    const heard = app.session.evaluate(listen, "e2e:from-host");
    await listening();
    await app.session.evaluate(
      "() => window.__KALIO_INVOKE__('kalio', { __kalioModule: 'Event', message: { cmd: 'emit', event: 'e2e:to-host', payload: 'hello' } })",
    );
    expect(await heard).toMatchObject({ payload: { heard: "hello", window: "main" } });
  });
});
