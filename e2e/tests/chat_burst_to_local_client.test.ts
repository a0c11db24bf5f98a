// A chat burst relayed to a local WebSocket client in the running app: a "Chat Message" node
// feeds a "WSS Emit" to every client of a local server, and the chat stand-in writes a long
// burst of lines on one connection. The client, which reads everything, must get every line
// once and in order, and a line said after the burst must still come through: the relay may
// fall behind, but it must never stop.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import WebSocket from "ws";
import { freePort, freshFolders, startApp, type RunningApp } from "../lib/app";
import { listening } from "../lib/listening";
import { printOutputOpen, projectText, startWithProject } from "../lib/storedProject";
import { signedInTwitchEnv, startSignedInTwitch } from "../lib/twitchAccount";
import { until } from "../lib/until";
import { endpointsHookBuilt } from "../standins/endpointsFile";
import { privmsg, type ChatConnection, type TwitchStandin } from "../standins/twitch";
import { signedInStorage, type WebServiceStandin } from "../standins/webService";

const me = { id: "7001", login: "streamer", display_name: "Streamer" };
const viewer = { id: "7002", login: "viewer", display_name: "Viewer" };
const burst = 200_000;

let twitch: TwitchStandin;
let service: WebServiceStandin;
let app: RunningApp;

beforeAll(async () => {
  if (!endpointsHookBuilt) return;
  const stand = await startSignedInTwitch(me);
  ({ twitch, service } = stand);
  const folders = freshFolders();
  app = await startApp({ folders, env: signedInTwitchEnv(folders, stand) });
});

afterAll(async () => {
  await app?.dispose();
  await twitch?.close();
  await service?.close();
});

/** Every chat line of #mychan goes to every client of the port as it is. */
function relayProject(port: number): string {
  return projectText(
    "Chat Relay",
    [
      { id: 1, package: "Twitch Events", schema: "Chat Message", properties: { channel: 60, sender: 61 } },
      { id: 2, package: "WebSocket Server", schema: "WSS Emit", defaultValues: { port, client: null, data: "" } },
    ],
    [
      [1, "exec", 2, "exec"],
      [1, "message", 2, "data"],
    ],
    [
      { pkg: "Twitch Events", type: "Twitch Channel", id: 60, name: "MyChan", value: "MyChan" },
      { pkg: "Twitch Events", type: "Twitch Account", id: 61, name: "Me", sourceId: me.id },
    ],
  );
}

/** A client of the local server that keeps every text it receives, and whether it was closed. */
async function reader(port: number) {
  const received: string[] = [];
  let closed = false;
  const socket = new WebSocket(`ws://127.0.0.1:${port}/`);
  socket.on("message", (data) => received.push(String(data)));
  socket.on("close", () => (closed = true));
  await new Promise((ok, fail) => {
    socket.once("open", ok);
    socket.once("error", fail);
  });
  return { socket, received, closed: () => closed };
}

/**
 * Waits until `count` reaches `total`, failing as soon as it has not moved for 30 s or the
 * client was closed: a relay that stopped, told apart from a slow one.
 */
async function progressUntil(count: () => number, total: number, closed: () => boolean): Promise<void> {
  let last = count();
  let lastMoved = performance.now();
  while (count() < total) {
    await new Promise((ok) => setTimeout(ok, 250));
    if (closed()) throw new Error(`the client was closed after ${count()} lines`);
    if (count() !== last) {
      last = count();
      lastMoved = performance.now();
    } else if (performance.now() - lastMoved > 30_000) {
      throw new Error(`the relay stopped after ${last} of ${total} lines`);
    }
  }
}

describe.skipIf(!endpointsHookBuilt)("a chat burst relayed to a local client (needs a host that reads its endpoint file)", () => {
  it(`relays ${burst.toLocaleString("en")} lines once and in order, and keeps relaying after them`, async () => {
    const port = await freePort();
    const from = twitch.chat.connections.length;
    await startWithProject(app, "Chat Relay", relayProject(port), {
      ...printOutputOpen,
      ...signedInStorage(service),
      "packages.twitch": JSON.stringify({ [me.id]: { chat: true } }),
      wsPorts: JSON.stringify([port]),
    });
    const connection = (await until(
      async () =>
        twitch.chat.connections
          .slice(from)
          .filter((c) => !c.closed && c.channels.has("#mychan"))
          .at(-1),
      Boolean,
      "a login that joins #mychan",
      60_000,
    )) as ChatConnection;
    await until(() => listening(port), Boolean, "the stored port to listen", 15_000);
    const client = await reader(port);
    try {
      // A line before the burst shows that the graph is in place.
      twitch.chat.say("mychan", viewer, "first");
      await until(
        async () => client.received,
        (r) => r.includes("first"),
        "the first line at the client",
        15_000,
      );
      client.received.length = 0;

      const start = performance.now();
      // In frames of 1,000 lines, as a busy channel's server writes them.
      for (let i = 0; i < burst; i += 1_000) {
        const frame = Array.from({ length: Math.min(1_000, burst - i) }, (_, k) =>
          privmsg("mychan", viewer, `m${i + k}`, `burst-${i + k}`),
        );
        twitch.chat.sendRaw(connection, frame);
      }
      await progressUntil(() => client.received.length, burst, client.closed);
      console.info(`${burst} lines relayed in ${((performance.now() - start) / 1000).toFixed(1)} s`);
      const expected = Array.from({ length: burst }, (_, i) => `m${i}`);
      const firstWrong = client.received.findIndex((text, i) => text !== expected[i]);
      expect(firstWrong, `line ${firstWrong}: ${client.received[firstWrong]}`).toBe(-1);
      expect(client.received).toHaveLength(burst);

      twitch.chat.say("mychan", viewer, "after the burst");
      await until(
        async () => client.received.at(-1),
        (t) => t === "after the burst",
        "the line after the burst",
        15_000,
      );
      expect(connection.closed).toBe(false);
      expect(client.closed()).toBe(false);
    } finally {
      client.socket.terminate();
    }
  }, 900_000);
});
