// The "WebSocket Server" package's servers: one host server per listed port, the ids of the
// clients connected to each, and the list of ports in local storage.
import { readStoredRecord, storeSetting } from "@kestrolune/engine";
import type { RpcError } from "@kestrolune/bridge";
import { ReactiveMap } from "@solid-primitives/map";
import { ReactiveSet } from "@solid-primitives/set";
import { createSignal, type Accessor } from "solid-js";
import { z } from "zod";
import { startFailureText, type WebSocketServerApi, type WebSocketServerItem } from "../shared/webSocketServerApi";

export const storageKey = "wsPorts";
const storedPortsSchema = z.array(z.number().int().min(0).max(65535));

export interface ServerRecord {
  connections: ReactiveSet<number>;
  server: () => void;
  /** Why the host could not open the port; the port stays listed until it is removed. */
  failure: Accessor<string | undefined>;
}

export interface WebSocketServerContext {
  websockets: ReactiveMap<number, ServerRecord>;
  startServer(port: number): Promise<void>;
  stopServer(port: number): void;
}

export type ServerEvent =
  | { name: "WSSConnect" | "WSSDisconnect"; data: { client: number; port: number } }
  | { name: "wsEvent"; data: { data: string; client: number; port: number } };

export function createWebSocketServerContext(api: WebSocketServerApi, emit: (event: ServerEvent) => void): WebSocketServerContext {
  const websockets = new ReactiveMap<number, ServerRecord>();
  const store = () => storeSetting(storageKey, [...websockets.keys()]);

  const stopServer = (port: number) => {
    const record = websockets.get(port);
    if (!record) return;
    api.stopServer(record.server);
    websockets.delete(port);
    store();
  };

  const startServer = async (port: number) => {
    // The earlier server of a listed port is stopped first, so none runs on without a stop.
    const earlier = websockets.get(port);
    if (earlier) {
      api.stopServer(earlier.server);
      websockets.delete(port);
    }
    const [failure, setFailure] = createSignal<string | undefined>(undefined);
    const record: ServerRecord = { connections: new ReactiveSet<number>(), server: () => {}, failure };
    // Items and failures count only while the map holds this very record.
    const ours = () => websockets.get(port) === record;
    const onItem = ([client, message]: WebSocketServerItem) => {
      if (!ours()) return;
      if (message === "Connected") {
        record.connections.add(client);
        emit({ name: "WSSConnect", data: { client, port } });
      } else if (message === "Disconnected") {
        record.connections.delete(client);
        emit({ name: "WSSDisconnect", data: { client, port } });
      } else {
        emit({ name: "wsEvent", data: { data: message.Text, client, port } });
      }
    };
    const onError = (error: RpcError) => {
      if (ours()) setFailure(startFailureText(port, error));
    };
    record.server = await api.startServer(port, onItem, onError);
    // A newer start of the same port may have finished while this one waited.
    const overtaken = websockets.get(port);
    if (overtaken) api.stopServer(overtaken.server);
    websockets.set(port, record);
    store();
  };

  for (const port of readStoredRecord(storageKey, storedPortsSchema, () => [])) void startServer(port);

  return { websockets, startServer, stopServer };
}
