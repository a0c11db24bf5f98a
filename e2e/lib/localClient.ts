// A client of one of the app's local WebSocket servers, as a test peer.
import WebSocket from "ws";
import { until } from "./until";

export interface LocalClient {
  socket: WebSocket;
  /** Every text received, in order. */
  received: string[];
  /** Whether the connection has closed. */
  closed: () => boolean;
}

/** A `ws` client that keeps what it receives; opened once the server accepts it. */
export async function connectClient(port: number): Promise<LocalClient> {
  const received: string[] = [];
  let closed = false;
  const socket = await until(
    () =>
      new Promise<WebSocket | undefined>((ok) => {
        const s = new WebSocket(`ws://127.0.0.1:${port}/`);
        s.on("message", (data) => received.push(String(data)));
        s.once("open", () => {
          s.once("close", () => (closed = true));
          ok(s);
        });
        s.once("error", () => ok(undefined));
      }),
    (s) => s !== undefined,
    `a connection to port ${port}`,
  );
  return { socket: socket!, received, closed: () => closed };
}
