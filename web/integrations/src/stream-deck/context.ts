// The "Stream Deck WebSocket" package's one host server, to which a Stream Deck plugin connects
// and reports its keys, and its port in local storage as plain decimal text.
import type { RpcError } from "@kestrolune/bridge";
import { readText, removeStored, writeText } from "@kestrolune/engine";
import { createSignal, type Accessor } from "solid-js";
import { startFailureText, type WebSocketServerApi, type WebSocketServerItem } from "../shared/webSocketServerApi";
import { readStreamDeckMessage, type StreamDeckMessage } from "./message";
import { createTrackedClient } from "./trackedClient";

export const storageKey = "SDWS_PORT";

export type StreamDeckState =
  { type: "Stopped" } | { type: "Starting" } | { type: "Running"; port: number; connected: Accessor<boolean>; stop: () => Promise<void> };

export interface StreamDeckContext {
  state: Accessor<StreamDeckState>;
  /** Why the last start failed (the host could not open the port); cleared by the next start. */
  failure: Accessor<string | undefined>;
  startServer(port: number): Promise<void>;
}

type Emit = (event: { name: StreamDeckMessage["event"]; data: StreamDeckMessage["payload"] }) => void;

/** The stored port, when the text is a port number. */
export function storedPort(text: string | null | undefined): number | undefined {
  if (text === null || text === undefined) return undefined;
  const port = /^\d{1,5}$/.test(text) ? Number(text) : NaN;
  if (port <= 65535) return port;
  console.warn(`Ignoring the stored "${storageKey}": it is not a port number`);
  return undefined;
}

export function createStreamDeckContext(api: WebSocketServerApi, emit: Emit): StreamDeckContext {
  const [state, setState] = createSignal<StreamDeckState>({ type: "Stopped" });
  const [failure, setFailure] = createSignal<string | undefined>(undefined);
  // Each start is a run of its own; events of an earlier run change nothing.
  let currentRun: object | undefined;

  const startServer = async (port: number) => {
    const earlier = state();
    if (earlier.type === "Running") await earlier.stop();
    const run = {};
    currentRun = run;
    const ours = () => currentRun === run;
    const [tracked, setTracked] = createSignal<number | null>(null);
    const clients = createTrackedClient(setTracked);
    setState({ type: "Starting" });
    setFailure(undefined);
    try {
      const remembered = writeText(storageKey, String(port));
      if (!remembered.ok) console.error(`Could not store "${storageKey}"`, remembered.error);
      const onItem = ([client, message]: WebSocketServerItem) => {
        if (!ours()) return;
        if (message === "Connected") clients.connected(client);
        else if (message === "Disconnected") clients.disconnected(client);
        else if (client === clients.tracked) {
          const parsed = readStreamDeckMessage(message.Text);
          if (parsed) emit({ name: parsed.event, data: parsed.payload });
        }
      };
      const onError = (error: RpcError) => {
        if (!ours()) return;
        currentRun = undefined;
        setState({ type: "Stopped" });
        setFailure(startFailureText(port, error));
      };
      const serverStop = await api.startServer(port, onItem, onError);
      if (!ours()) {
        api.stopServer(serverStop);
        return;
      }
      const stop = async () => {
        if (!ours()) return;
        currentRun = undefined;
        api.stopServer(serverStop);
        removeStored(storageKey);
        setState({ type: "Stopped" });
      };
      setState({ type: "Running", port, connected: () => tracked() !== null, stop });
    } catch (error) {
      if (!ours()) return;
      currentRun = undefined;
      setState({ type: "Stopped" });
      setFailure(startFailureText(port, error instanceof Error ? error : {}));
    }
  };

  const port = storedPort(readText(storageKey));
  if (port !== undefined) void startServer(port);

  return { state, failure, startServer };
}
