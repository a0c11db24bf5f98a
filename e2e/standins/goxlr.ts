// The GoXLR utility's WebSocket API at "/api/websocket": a status on "GetStatus", "Ok" to a
// command it knows and {Error} to anything else; status patches are sent by the test.
import { startSocketStandin, type SocketConnection, type SocketStandin } from "./webSocket";

export interface GoXLRStandin extends SocketStandin {
  /** The status sent on "GetStatus"; mixers are reported in this object's key order. */
  status: { mixers: Record<string, unknown> };
  /** When set, a connection is ended as soon as it asks for the status, before any answer. */
  dropOnStatusRequest: boolean;
  /** Every message a client sent, parsed, across connections. */
  received(connection?: SocketConnection): unknown[];
  /** Sends a patch to every open connection. */
  patch(operations: unknown[]): void;
}

export function mixerStatus(...mixerIds: string[]): GoXLRStandin["status"] {
  const mixer = {
    levels: { volumes: { Mic: 200, Chat: 120, Music: 90 } },
    button_down: { Fader1Mute: false },
    fader_status: { A: { mute_state: "Unmuted" } },
  };
  return { mixers: Object.fromEntries(mixerIds.map((id) => [id, mixer])) };
}

const commandNames = new Set([
  "SetFaderMuteState",
  "SetMicrophoneType",
  "SetReverbAmount",
  "SetEchoAmount",
  "SetPitchAmount",
  "SetGenderAmount",
  "SetFXEnabled",
  "SetActiveEffectPreset",
  "SetRouter",
]);

export async function startGoXLR(): Promise<GoXLRStandin> {
  let self!: GoXLRStandin;
  let patchId = 1000;
  const reply = (connection: SocketConnection, id: number, data: unknown) => connection.socket.send(JSON.stringify({ id, data }));
  const standin = await startSocketStandin("/api/websocket", (connection, text) => {
    let message: { id: number; data: unknown };
    try {
      message = JSON.parse(text) as { id: number; data: unknown };
    } catch {
      return reply(connection, 0, { Error: "Unable to parse request" });
    }
    if (message.data === "GetStatus") {
      if (self.dropOnStatusRequest) return connection.socket.terminate();
      return reply(connection, message.id, { Status: self.status });
    }
    const command = (message.data as { Command?: [unknown, Record<string, unknown>] } | null)?.Command;
    const name = command ? Object.keys(command[1] ?? {})[0] : undefined;
    if (name !== undefined && commandNames.has(name) && typeof command?.[0] === "string" && command[0] in self.status.mixers)
      return reply(connection, message.id, "Ok");
    reply(connection, message.id, { Error: "Unknown command or mixer" });
  });
  self = Object.assign(standin, {
    status: mixerStatus("S1"),
    dropOnStatusRequest: false,
    received: (connection?: SocketConnection) =>
      (connection ? [connection] : standin.connections).flatMap((c) => c.texts.map((t) => JSON.parse(t) as unknown)),
    patch: (operations: unknown[]) => {
      const text = JSON.stringify({ id: ++patchId, data: { Patch: operations } });
      for (const connection of standin.connections) if (!connection.closed) connection.socket.send(text);
    },
  });
  return self;
}
