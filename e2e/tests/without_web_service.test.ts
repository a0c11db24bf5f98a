import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { freshFolders, saveScreenshot, startApp, type RunningApp } from "../lib/app";
import { installFakeBrowser, type FakeBrowser } from "../lib/fakeBrowser";
import { keys, pressKey } from "../lib/input";
import { appListeningPorts } from "../lib/listening";
import { startObs, type RealObs } from "../lib/obs";
import { addObsInstance, obsRowState } from "../lib/obsPanel";
import { clickPanelButton, openSettingsPanel, panelText } from "../lib/settingsPanel";
import { until } from "../lib/until";

// The app as a build made with the default web-service address runs it: that address names no
// real host, so every request to the service fails before it is sent. The panels that need the
// service say so in plain words; the rest of the app, OBS above all, works as usual.
const defaultServiceUrl = "https://web-service.kestrolune.invalid";
const plainWords = `The application's web service at ${defaultServiceUrl} cannot be reached.`;
const accountsWords = "Twitch and Discord accounts come from it";

const started = await startObs();
const obsUnavailable = "unavailable" in started ? started.unavailable : undefined;
if (obsUnavailable) console.warn(`OBS cannot run here, so the OBS part of this test is skipped: ${obsUnavailable}`);

let app: RunningApp;
let browser: FakeBrowser;

beforeAll(async () => {
  const folders = freshFolders();
  // Sign-in pages open in a browser that only notes them.
  browser = installFakeBrowser(folders);
  // No endpoint map: the page uses the address it was built with.
  app = await startApp({ folders, env: browser.env });
});

afterAll(async () => {
  await app?.dispose();
  if (!obsUnavailable) await (started as RealObs).dispose();
});

interface Notice {
  /** What the user reads without opening anything. */
  shown: string;
  detailsOpen: boolean;
  /** The text inside the "Details" disclosure. */
  detail: string;
}

/** The web-service notice inside the element the selector finds, or null while there is none. */
function noticeIn(selector: string): Promise<Notice | null> {
  return app.session.execute<Notice | null>(
    `const notice = document.querySelector(arguments[0])?.querySelector('[data-web-service-unreachable]');
     if (!notice) return null;
     const details = notice.querySelector('details');
     return { shown: notice.innerText, detailsOpen: details.open, detail: details.textContent };`,
    selector,
  );
}

function untilNotice(selector: string, what: string): Promise<Notice> {
  return until(
    () => noticeIn(selector),
    (notice) => notice !== null,
    what,
    20_000,
  ) as Promise<Notice>;
}

function expectPlainNotice(notice: Notice) {
  expect(notice.shown).toContain(plainWords);
  expect(notice.shown).toContain(accountsWords);
  // The transport's own text is at hand, but not in front.
  expect(notice.detailsOpen).toBe(false);
  expect(notice.shown).not.toContain("error sending request");
  expect(notice.detail).toContain("error sending request for url (https://web-service.kestrolune.invalid/api/");
}

describe("without a reachable web service", () => {
  it("the Twitch Events panel and Discord's OAuth section say so in plain words", async () => {
    await openSettingsPanel(app, "Twitch Events");
    expectPlainNotice(await untilNotice("[role=tabpanel]", "the Twitch Events panel's notice"));
    // Where more accounts would come from, even while it cannot be reached.
    expect(await panelText(app)).toContain(
      `Access more accounts by adding credentials in Kestrolune Web, on its credentials page (${defaultServiceUrl}/credentials).`,
    );
    await saveScreenshot(app.session, "no-web-service-twitch");

    await openSettingsPanel(app, "Discord");
    const discord = await untilNotice("[role=tabpanel]", "the Discord panel's notice");
    expectPlainNotice(discord);
    // In the OAuth section, below the bots, which need no web service.
    const text = await panelText(app);
    expect(text.indexOf("OAuth")).toBeLessThan(text.indexOf(plainWords));
    expect(text.indexOf("Bot")).toBeLessThan(text.indexOf("OAuth"));
    expect(text).not.toContain("Asking Kestrolune Web");
  });

  it("no other package's panel mentions it", async () => {
    const tabs = await app.session.execute<string[]>("return [...document.querySelectorAll('[role=tab]')].map((t) => t.textContent)");
    expect(tabs).toContain("OBS Websocket");
    for (const tab of tabs.filter((name) => name !== "Twitch Events" && name !== "Discord")) {
      await openSettingsPanel(app, tab);
      const text = await until(
        () => panelText(app),
        (shown) => shown !== "" && shown !== "Loading",
        `the ${tab} panel`,
      );
      expect(text, tab).not.toContain("web service");
      expect(text, tab).not.toContain("An error occurred");
    }
  });

  it("the Log In dialog says so too", async () => {
    await pressKey(app.session, keys.escape);
    await until(
      () => app.session.execute<boolean>("return !document.querySelector('[role=dialog]')"),
      Boolean,
      "the Connections dialog to close",
    );
    await app.session.execute("[...document.querySelectorAll('button')].find((b) => b.textContent === 'Log In').click()");
    expectPlainNotice(await untilNotice("[role=dialog]", "the Log In dialog's notice"));
    const dialog = await app.session.execute<string>("return document.querySelector('[role=dialog]').innerText");
    expect(dialog).toContain("Browser Log In");
    // Only that: it neither waits for the service nor offers to open it.
    expect(dialog).not.toContain("Waiting for authentication");
    expect(dialog).not.toContain("Open Kestrolune Web");
    await saveScreenshot(app.session, "no-web-service-login");
    await pressKey(app.session, keys.escape);
  });

  it("the Streamlabs sign-in says so within its first seconds, offers Login again and ends its listener", async () => {
    await openSettingsPanel(app, "Streamlabs");
    await clickPanelButton(app, "Login");
    const notice = await until(
      () => noticeIn("[role=tabpanel]"),
      (shown) => shown !== null,
      "the Streamlabs panel's notice",
      5_000,
    );
    expectPlainNotice(notice!);
    const text = await panelText(app);
    // In the OAuth section, under its Login button, which is back; the sign-in has ended.
    expect(text.indexOf("OAuth")).toBeLessThan(text.indexOf("Login"));
    expect(text.indexOf("Login")).toBeLessThan(text.indexOf(plainWords));
    expect(text).not.toContain("Logging in...");
    expect(text).not.toContain("Cancel");
    expect(await app.session.execute("return localStorage.getItem('streamlabsUserToken')")).toBeNull();
    // The sign-in itself was started: its page went to the browser.
    const opened = await until(
      async () => browser.opened(),
      (urls) => urls.length > 0,
      "the sign-in page in the browser",
    );
    expect(opened[0]).toMatch(/^https:\/\/web-service\.kestrolune\.invalid\/auth\/streamlabs\/login\?state=/);
    // The port the browser's callback would have come to, named in the page's state, is closed again.
    const { port } = JSON.parse(Buffer.from(new URL(opened[0]!).searchParams.get("state")!, "base64").toString()) as { port: number };
    await until(
      async () => appListeningPorts(app.driverPid).has(port),
      (open) => !open,
      "the sign-in's callback listener to close",
    );
    await saveScreenshot(app.session, "no-web-service-streamlabs");
  });

  it.skipIf(obsUnavailable !== undefined)("an OBS connection works beside it", async () => {
    const obs = started as RealObs;
    await openSettingsPanel(app, "OBS Websocket");
    await addObsInstance(app, obs.url, obs.password);
    await until(
      () => obsRowState(app, obs.url),
      (state) => state === "Connected",
      "the OBS instance connected",
      30_000,
    );
    expect(await panelText(app)).not.toContain("web service");
  });
});
