// SpeakerBot's WebSocket API at "/": every request is logged as the exact text it came as and
// answered with its id and a status.
import { startSocketStandin, type SocketStandin } from "./webSocket";

export async function startSpeakerBot(): Promise<SocketStandin> {
  return startSocketStandin("/", (connection, text) => {
    let id: unknown = null;
    try {
      id = (JSON.parse(text) as { id?: unknown }).id ?? null;
    } catch {
      // Answered all the same, without an id.
    }
    connection.socket.send(JSON.stringify({ id, status: "ok" }));
  });
}
