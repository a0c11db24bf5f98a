// Twitch chat throughput: a burst of 10,000 PRIVMSG lines written by the chat stand-in to one
// connection, received (1) by tmi.js alone in this process, counting its "message" events, and
// (2) by the running app, where a "Chat Message" node adds one to a graph variable per message
// and prints once the count reaches 10,000, so none may be lost, then sets it back to 0 (a count
// left above 0 at the end means a message was counted twice). Node keeps its process and the app
// keeps its page from round to round, so both run warm code after the first round. Both are
// timed from the burst's write to the last message; rounds alternate, and the medians give
// messages per second and their ratio. (3) A bare WebSocket of the same page counting the lines shows the web view's own
// floor beside them, and (4) tmi.js alone in the same page, counting its "message" events, what
// the chat library costs there before any app work.
import tmi from "tmi.js";
import { afterAll, beforeAll, expect, it } from "vitest";
import { freshFolders, startApp, type RunningApp } from "../e2e/lib/app";
import { chatCounterProject } from "../e2e/lib/chatCounterProject";
import { printOutputOpen, startWithProject } from "../e2e/lib/storedProject";
import { pageScript } from "./pageScript";
import { until } from "../e2e/lib/until";
import { endpointsEnv, endpointsHookBuilt, webServiceBase } from "../e2e/standins/endpointsFile";
import { privmsg, startTwitch, twitchEndpoints, type ChatConnection, type TwitchStandin } from "../e2e/standins/twitch";
import { makeCredential, signedInStorage, startWebService, type WebServiceStandin } from "../e2e/standins/webService";
import type { PageTmiRun } from "./pageTmiCounter";
import { median } from "./stats";

const burst = 10_000;
const rounds = Number(process.env.BENCH_ROUNDS ?? 3);
const me = { id: "7001", login: "streamer", display_name: "Streamer" };
const viewer = { id: "7002", login: "viewer", display_name: "Viewer" };
const lines = Array.from({ length: burst }, (_, i) => privmsg("bench", viewer, `message ${i}`, `id-${i}`));

let twitch: TwitchStandin;
let service: WebServiceStandin;
let app: RunningApp;

beforeAll(async () => {
  twitch = await startTwitch();
  twitch.tokens.set("bench-token", me);
  service = await startWebService([makeCredential("twitch", me.id, me.display_name, "bench-token")]);
  const folders = freshFolders();
  app = await startApp({ folders, env: endpointsEnv(folders, { ...twitchEndpoints(twitch), [webServiceBase]: service.origin }) });
});
afterAll(async () => {
  await app?.dispose();
  await twitch?.close();
  await service?.close();
});

/** The app's chat connection, once its page has loaded the counter project. */
let appConnection: ChatConnection | undefined;

/**
 * Seconds from the burst to the app's next "done". The page is loaded once, as Node keeps its
 * process: every round after the first finds the page's code as warm as Node finds tmi.js's.
 */
async function appRound(): Promise<number> {
  if (appConnection === undefined) {
    const from = twitch.chat.connections.length;
    await startWithProject(
      app,
      "Chat Bench",
      chatCounterProject({ name: "Chat Bench", channel: "bench", count: burst, accountId: me.id, restart: true }),
      { ...printOutputOpen, ...signedInStorage(service), "packages.twitch": JSON.stringify({ [me.id]: { chat: true } }) },
    );
    appConnection = (await until(
      async () => twitch.chat.connections.slice(from).find((c) => !c.closed && c.channels.has("#bench")),
      Boolean,
      "the app's JOIN",
      30_000,
    )) as ChatConnection;
    // The node's listener starts as the channel is joined; give the page a moment to settle.
    await new Promise((resolve) => setTimeout(resolve, 500));
  }
  // The page notes the time of the next "done" as it shows, as the other rounds note their last
  // message: polling from here would add its interval to the app's time only.
  await app.session.execute(`
    const entries = () => [...document.querySelectorAll("[data-print-entry] .truncate")].filter((e) => e.textContent === "done").length;
    const before = entries();
    window.__chatDoneAt = 0;
    const watch = new MutationObserver(() => {
      if (entries() > before) {
        window.__chatDoneAt = Date.now();
        watch.disconnect();
      }
    });
    watch.observe(document.body, { childList: true, subtree: true, characterData: true });
    return true;`);
  const start = Date.now();
  twitch.chat.sendRaw(appConnection, lines);
  const doneAt = await until(
    () => app.session.execute<number>("return window.__chatDoneAt"),
    (at) => at > 0,
    "the count of 10,000 (a message was lost if this times out)",
    300_000,
    20,
  );
  return (doneAt - start) / 1000;
}

/** Seconds from the burst to the 10,000th "message" event of tmi.js alone in Node. */
async function nodeRound(): Promise<number> {
  const from = twitch.chat.connections.length;
  const client = new tmi.client({
    options: { skipUpdatingEmotesets: true },
    connection: { server: "127.0.0.1", port: twitch.port, secure: false, reconnect: false },
    identity: { username: me.display_name, password: "bench-token" },
    logger: { info: () => undefined, warn: () => undefined, error: () => undefined },
  });
  let received = 0;
  let done!: () => void;
  const all = new Promise<void>((resolve) => (done = resolve));
  client.on("message", () => {
    if (++received === burst) done();
  });
  await client.connect();
  await client.join("bench");
  const connection = (await until(
    async () => twitch.chat.connections.slice(from).find((c) => !c.closed && c.channels.has("#bench")),
    Boolean,
    "tmi.js's JOIN",
  )) as ChatConnection;
  const start = performance.now();
  twitch.chat.sendRaw(connection, lines);
  await all;
  const seconds = (performance.now() - start) / 1000;
  await client.disconnect();
  expect(received).toBe(burst);
  return seconds;
}

/**
 * Seconds from the burst to the last PRIVMSG line counted by a bare WebSocket of the app's page
 * (the web view's own floor: the frame delivered and split into lines, nothing parsed or run).
 */
async function bareRound(): Promise<number> {
  const from = twitch.chat.connections.length;
  await app.session.evaluate(
    `(url) => new Promise((joined) => {
      window.__chatCount = 0;
      window.__chatDoneAt = 0;
      const ws = new WebSocket(url, "irc");
      window.__chatSocket = ws;
      ws.onopen = () => {
        ws.send("PASS oauth:bench-token\\r\\nNICK streamer\\r\\n");
        ws.send("JOIN #bench\\r\\n");
        joined();
      };
      ws.onmessage = (event) => {
        for (const line of String(event.data).split("\\r\\n")) {
          if (line.includes(" PRIVMSG ") && ++window.__chatCount === ${burst}) window.__chatDoneAt = Date.now();
        }
      };
    })`,
    `ws://127.0.0.1:${twitch.port}`,
  );
  const connection = (await until(
    async () => twitch.chat.connections.slice(from).find((c) => !c.closed && c.channels.has("#bench")),
    Boolean,
    "the bare socket's JOIN",
  )) as ChatConnection;
  const start = Date.now();
  twitch.chat.sendRaw(connection, lines);
  const doneAt = await until(
    () => app.session.execute<number>("return window.__chatDoneAt"),
    (at) => at > 0,
    "the bare socket's count of every line",
    300_000,
    20,
  );
  await app.session.execute("window.__chatSocket.close(); return true;");
  return (doneAt - start) / 1000;
}

/** tmi.js bundled for the page (pageTmiCounter.ts), once. */
let pageTmiScript: string | undefined;

/** Seconds from the burst to the 10,000th "message" event of tmi.js alone in the app's page. */
async function pageTmiRound(): Promise<number> {
  pageTmiScript ??= await pageScript("pageTmiCounter", "startPageTmiCounter", "__startPageTmi");
  // Evaluated once, as Node loads the library once: later rounds find its code warm.
  await app.session.execute(`if (!window.__startPageTmi) { ${pageTmiScript} } return true;`);
  const from = twitch.chat.connections.length;
  const run: PageTmiRun = { port: twitch.port, username: me.display_name, token: "bench-token", channel: "bench", count: burst };
  await app.session.evaluate("(run) => window.__startPageTmi(run).then((counter) => { window.__pageTmi = counter; })", run);
  const connection = (await until(
    async () => twitch.chat.connections.slice(from).find((c) => !c.closed && c.channels.has("#bench")),
    Boolean,
    "the page tmi.js's JOIN",
  )) as ChatConnection;
  const start = Date.now();
  twitch.chat.sendRaw(connection, lines);
  const doneAt = await until(
    () => app.session.execute<number>("return window.__pageTmi.doneAt()"),
    (at) => at > 0,
    "the page tmi.js's count of every message",
    300_000,
    20,
  );
  await app.session.evaluate("() => window.__pageTmi.stop()");
  return (doneAt - start) / 1000;
}

it.skipIf(!endpointsHookBuilt)("chat messages per second through Chat Message in the app against tmi.js alone in Node", async () => {
  const inApp: number[] = [];
  const node: number[] = [];
  const bare: number[] = [];
  const pageTmi: number[] = [];
  for (let round = 0; round < rounds; round++) {
    node.push(await nodeRound());
    inApp.push(await appRound());
    bare.push(await bareRound());
    pageTmi.push(await pageTmiRound());
  }
  // Nothing was counted twice: after the last "done" the count went back to 0 and stayed there.
  await until(
    () =>
      app.session.execute<number | null>(
        "return JSON.parse(localStorage.getItem('project') ?? 'null')?.graphs?.[0]?.variables?.[0]?.value ?? null",
      ),
    (count) => count === 0,
    "the saved count back at 0 after the last burst",
    10_000,
  );
  const appRate = burst / median(inApp);
  const nodeRate = burst / median(node);
  const bareRate = burst / median(bare);
  const pageTmiRate = burst / median(pageTmi);
  console.log(
    `Twitch chat burst of ${burst} PRIVMSG lines, median of ${rounds} rounds:\n` +
      `  app (Chat Message → counter): ${appRate.toFixed(0)} messages/s (rounds ${inApp.map((s) => s.toFixed(2)).join(", ")} s)\n` +
      `  tmi.js alone in Node:         ${nodeRate.toFixed(0)} messages/s (rounds ${node.map((s) => s.toFixed(2)).join(", ")} s)\n` +
      `  bare page WebSocket (floor):  ${bareRate.toFixed(0)} lines/s (rounds ${bare.map((s) => s.toFixed(3)).join(", ")} s)\n` +
      `  tmi.js alone in the page:     ${pageTmiRate.toFixed(0)} messages/s (rounds ${pageTmi.map((s) => s.toFixed(3)).join(", ")} s)\n` +
      `  ratio app / tmi.js alone:     ${(appRate / nodeRate).toFixed(3)}\n` +
      `  ratio bare page / tmi.js:     ${(bareRate / nodeRate).toFixed(3)}\n` +
      `  ratio page tmi.js / tmi.js:   ${(pageTmiRate / nodeRate).toFixed(3)}\n` +
      `  ratio app / page tmi.js:      ${(appRate / pageTmiRate).toFixed(3)}`,
  );
});
