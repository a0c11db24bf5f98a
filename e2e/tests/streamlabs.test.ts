import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { freshFolders, saveScreenshot, startApp, type RunningApp } from "../lib/app";
import { installFakeBrowser, type FakeBrowser } from "../lib/fakeBrowser";
import { clickPanelButton, openSettingsPanel, panelText, submitPanelForm } from "../lib/settingsPanel";
import { printedTexts, printOutputOpen, projectText, startWithProject } from "../lib/storedProject";
import { until } from "../lib/until";
import { endpointsHookBuilt, webServiceBase } from "../standins/endpointsFile";
import { startStreamlabs, streamlabsEndpoints, type StreamlabsStandin } from "../standins/streamlabs";
import { startWebService, type WebServiceStandin } from "../standins/webService";

// The Streamlabs package in the running app: the real socket.io 2 client in the page against a
// socket.io 2 server as the alert service, and the sign-in through the host's OAuth loopback,
// the web-service stand-in's sign-in page and the Streamlabs REST stand-in.
let streamlabs: StreamlabsStandin;
let service: WebServiceStandin;
let browser: FakeBrowser;
let app: RunningApp;

beforeAll(async () => {
  if (!endpointsHookBuilt) return;
  streamlabs = await startStreamlabs();
  streamlabs.socketTokens.add("socket-token");
  streamlabs.users.set("sl-access", "Streamer Sam");
  service = await startWebService([]);
  service.signIns.set("streamlabs", { access_token: "sl-access", refresh_token: "sl-refresh", expires_in: 3600, scope: "donations.read" });
  const folders = freshFolders();
  browser = installFakeBrowser(folders);
  app = await startApp({ folders, env: browser.env, endpoints: { ...streamlabsEndpoints(streamlabs), [webServiceBase]: service.origin } });
});

afterAll(async () => {
  await app?.dispose();
  await streamlabs?.close();
  await service?.close();
});

/** Prints "donation <amount>" for donations and "gift <count>" for gifters. */
const alertGraph = projectText(
  "Alerts",
  [
    { id: 1, package: "Streamlabs", schema: "Streamlabs Donation" },
    { id: 2, package: "Utils", schema: "Float to String" },
    { id: 3, package: "Utils", schema: "Print", defaultValues: { input: "" } },
    { id: 4, package: "Streamlabs", schema: "Youtube Membership Gifter" },
    { id: 5, package: "Utils", schema: "Int to String" },
    { id: 6, package: "Utils", schema: "Print", defaultValues: { input: "" } },
    { id: 7, package: "Streamlabs", schema: "Youtube Membership Giftee" },
    { id: 8, package: "Utils", schema: "Print", defaultValues: { input: "giftee" } },
  ],
  [
    [1, "exec", 3, "exec"],
    [1, "amount", 2, "float"],
    [2, "string", 3, "input"],
    [4, "exec", 6, "exec"],
    [4, "giftMembershipsCount", 5, "int"],
    [5, "string", 6, "input"],
    [7, "exec", 8, "exec"],
  ],
);

describe.skipIf(!endpointsHookBuilt)("Streamlabs in the running app (needs a host that reads its endpoint file)", () => {
  it("runs the alert nodes for donations as text and as numbers, and for a gifter's count", async () => {
    await startWithProject(app, "Alerts", alertGraph, { ...printOutputOpen, streamlabsToken: JSON.stringify("socket-token") });
    await until(
      async () => streamlabs.connected(),
      (n) => n === 1,
      "the page's socket",
      20_000,
    );
    streamlabs.alert({
      type: "donation",
      for: "streamlabs",
      message: [{ name: "Ann", amount: "12.50", currency: "USD", formattedAmount: "$12.50" }],
    });
    await until(
      () => printedTexts(app),
      (texts) => texts.includes("12.5"),
      "the text amount",
    );
    streamlabs.alert({ type: "donation", for: "streamlabs", message: [{ name: "Bo", amount: 7 }] });
    await until(
      () => printedTexts(app),
      (texts) => texts.includes("7"),
      "the number amount",
    );
    streamlabs.alert({
      type: "membershipGift",
      for: "youtube_account",
      message: [{ name: "Ed", giftMembershipsCount: "5", membershipMessageId: "g1" }],
    });
    await until(
      () => printedTexts(app),
      (texts) => texts.includes("5"),
      "the gift count",
    );
    // The gifter's message does not reach the giftee node.
    expect(await printedTexts(app)).toEqual(["5", "7", "12.5"]);
  });

  it("a refused token brings the form back with the reason; Disconnect shows it again", async () => {
    await openSettingsPanel(app, "Streamlabs");
    await until(
      () => panelText(app),
      (text) => text.includes("Disconnect"),
      "the connected socket",
    );
    await clickPanelButton(app, "Disconnect");
    await until(
      () => panelText(app),
      (text) => text.includes("Submit"),
      "the form after Disconnect",
    );
    expect(await app.session.execute("return localStorage.getItem('streamlabsToken')")).toBeNull();
    await until(
      async () => streamlabs.connected(),
      (n) => n === 0,
      "the closed socket",
    );

    const handshakes = streamlabs.handshakes.length;
    await submitPanelForm(app, "Socket API Key", "refused-token");
    const text = await until(
      () => panelText(app),
      (t) => t.includes("Invalid token"),
      "the refusal",
      20_000,
    );
    expect(text).toContain("Submit");
    expect(text).not.toContain("refused-token");
    expect(streamlabs.handshakes.slice(handshakes)).toEqual(["refused-token"]);
    await saveScreenshot(app.session, "streamlabs-refused");

    // The same token again, now accepted, connects at once.
    streamlabs.socketTokens.add("refused-token");
    await submitPanelForm(app, "Socket API Key", "refused-token");
    await until(
      () => panelText(app),
      (t) => t.includes("Disconnect"),
      "the accepted token",
      20_000,
    );
  });

  it("signs in through the web service and shows the Streamlabs user", async () => {
    await openSettingsPanel(app, "Streamlabs");
    expect(await panelText(app)).toContain("Login may not work without approval of project maintainer");
    await clickPanelButton(app, "Login");
    const text = await until(
      () => panelText(app),
      (t) => t.includes("Logged in as Streamer Sam"),
      "the signed-in user",
      30_000,
    );
    expect(text).toContain("Log Out");
    // The service answered the page's probe, so the sign-in ran on until its token came.
    expect(service.requests.some((r) => r.path === "/api/user")).toBe(true);
    expect(text).not.toContain("cannot be reached");
    expect(service.signInPages).toEqual(["streamlabs"]);
    expect(browser.opened()[0]).toMatch(new RegExp(`^${service.origin}/auth/streamlabs/login\\?state=`));
    const asked = streamlabs.requests.filter((r) => r.path === "/api/v2.0/user");
    expect(asked.map((r) => r.headers.authorization)).toEqual(["Bearer sl-access"]);
    const stored = JSON.parse((await app.session.execute<string>("return localStorage.getItem('streamlabsUserToken')")) ?? "{}");
    expect(stored).toMatchObject({ access_token: "sl-access", refresh_token: "sl-refresh" });
    expect(typeof stored.issued_at).toBe("number");
    await saveScreenshot(app.session, "streamlabs-signed-in");

    await clickPanelButton(app, "Log Out");
    await until(
      () => panelText(app),
      (t) => t.includes("Login"),
      "the Login button again",
    );
    expect(await app.session.execute("return localStorage.getItem('streamlabsUserToken')")).toBeNull();
  });
});
