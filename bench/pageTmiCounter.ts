// Bundled into the running app's page by twitch-chat.bench.ts: tmi.js alone in the page, on a
// socket of its own, counting its "message" events as the Node round does. What it measures is
// what the chat library costs in the web view's script engine, whatever the app does beside it.
import tmi from "tmi.js";

export interface PageTmiRun {
  port: number;
  username: string;
  token: string;
  channel: string;
  count: number;
}

export interface PageTmiCounter {
  /** `Date.now()` when the count was reached; 0 until then. */
  doneAt(): number;
  stop(): Promise<unknown>;
}

/** Connects and joins; resolves once the channel is joined. */
export async function startPageTmiCounter({ port, username, token, channel, count }: PageTmiRun): Promise<PageTmiCounter> {
  const client = new tmi.client({
    options: { skipUpdatingEmotesets: true },
    connection: { server: "127.0.0.1", port, secure: false, reconnect: false },
    identity: { username, password: token },
    logger: { info: () => undefined, warn: () => undefined, error: () => undefined },
  });
  let received = 0;
  let doneAt = 0;
  client.on("message", () => {
    if (++received === count) doneAt = Date.now();
  });
  await client.connect();
  await client.join(channel);
  return { doneAt: () => doneAt, stop: () => client.disconnect() };
}
