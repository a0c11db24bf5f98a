// The package's context: one connection per configured OBS instance, kept by URL in the keyed
// connections and stored as a list with its password. A failed attempt or a lost connection is
// tried again every 10 s until the instance is disconnected or removed; a close the package asked
// for starts no retry, and a replaced client's late events change nothing.
import { pageStore, type KeyValueStore } from "@kestrolune/engine";
import type { ReactiveMap } from "@solid-primitives/map";
import { attemptDeadline } from "../shared/attemptLimit";
import { connectStoredKeys } from "../shared/attemptQueue";
import { createKeyedConnections, type ConnectionAttempt, type ConnectionState } from "../shared/connection/keyedConnections";
import { retryEvery } from "../shared/connection/retryPolicy";
import { eventSubscriptions, obsFailureText, ObsWebSocketClient, type ObsSocket } from "./client";
import { readStoredInstances, writeStoredInstances } from "./storedInstances";

/** An instance's connection; its client is the `ws` while there is one. */
export type ObsInstance = ConnectionState<ObsSocket>;

export interface ObsContext {
  instances: ReactiveMap<string, ObsInstance>;
  addInstance(url: string, password?: string | null): Promise<void>;
  connectInstance(url: string): Promise<void>;
  disconnectInstance(url: string): Promise<void>;
  removeInstance(url: string): Promise<void>;
}

export interface ObsContextOptions {
  storage?: KeyValueStore;
  createClient?: () => ObsSocket;
  retryDelay?: number;
  /** How long one attempt (open, Hello, Identified) may take. */
  attemptLimit?: number;
}

export const reconnectDelay = 10_000;

export function createObsContext(options: ObsContextOptions = {}): ObsContext {
  const storage = options.storage ?? pageStore;
  const createClient = options.createClient ?? (() => new ObsWebSocketClient());
  const passwords = new Map<string, string | null>();
  /** The end of the attempt in flight per URL. */
  const attempts = new Map<string, Promise<void>>();

  const save = () =>
    writeStoredInstances(
      storage,
      [...instances.keys()].map((url) => ({ url, password: passwords.get(url) ?? null })),
    );

  function open(url: string, attempt: ConnectionAttempt): ObsSocket {
    const client = createClient();
    // An empty password sends no authentication: the client only answers a challenge when it
    // has a non-empty one.
    const password = passwords.get(url) ?? undefined;
    client.connect(url, password, eventSubscriptions).then(
      () => {
        if (!attempt.own()) return;
        const onLoss = (error: unknown) => attempt.ended(obsFailureText(error, { url, opened: true, password: Boolean(password) }));
        client.on("ConnectionClosed", onLoss as (data: never) => void);
        client.on("ConnectionError", onLoss as (data: never) => void);
        // Node listeners move to the new client as its record is stored; only then is the
        // opening announced, so that they hear it.
        attempt.connected();
        save();
        client.announceOpened();
      },
      // The client's words for why it did not connect.
      (error: unknown) => attempt.ended(error instanceof Error ? error.message : undefined),
    );
    return client;
  }

  const connections = createKeyedConnections<string, ObsSocket>({
    open,
    // A client that never opened may never report its close either: nothing waits on it.
    close: (client) => void client.disconnect().catch(() => undefined),
    retry: retryEvery(options.retryDelay ?? reconnectDelay),
    // A retry, like a "Connect", shows nothing but its outcome.
    quietRetries: true,
    retrying: () => console.log("disconnect running"),
    limitMs: options.attemptLimit,
  });
  const instances = connections.states;

  /** Starts an attempt the panel and nodes can wait on; a "Connect" leaves the state until it connects. */
  function track(url: string, quiet: boolean): Promise<void> {
    const done: Promise<void> = connections.connect(url, quiet).finally(() => {
      if (attempts.get(url) === done) attempts.delete(url);
    });
    attempts.set(url, done);
    return done;
  }

  function connectInstance(url: string): Promise<void> {
    const running = attempts.get(url);
    if (running) return running;
    // One open client per instance: a connected entry is left alone.
    const read = instances.get(url);
    if (read === undefined || read.type === "connected") return Promise.resolve();
    return track(url, read.type === "disconnected");
  }

  /** Closes the client and waits for its close, at most an attempt's limit: a peer that never finishes the close holds nothing up. */
  function closed(client: ObsSocket): Promise<void> {
    return new Promise((resolve) => {
      const deadline = attemptDeadline(() => resolve(), options.attemptLimit);
      void client
        .disconnect()
        .catch(() => undefined)
        .finally(() => {
          deadline.clear();
          resolve();
        });
    });
  }

  async function disconnectInstance(url: string): Promise<void> {
    const record = instances.get(url);
    if (record === undefined || record.type !== "connected") return;
    connections.disconnect(url);
    await closed(record.ws);
  }

  async function addInstance(url: string, password?: string | null): Promise<void> {
    passwords.set(url, password ?? null);
    // Replaces any connection or attempt of the URL. A connected client is closed before the new
    // one opens, so that OBS never holds two sockets of one instance.
    attempts.delete(url);
    const replaced = instances.get(url);
    connections.disconnect(url);
    save();
    if (replaced?.type === "connected") {
      await closed(replaced.ws);
      // Removed while its connection closed.
      if (!passwords.has(url)) return;
    }
    await track(url, false);
  }

  async function removeInstance(url: string): Promise<void> {
    attempts.delete(url);
    connections.remove(url);
    passwords.delete(url);
    save();
    await Promise.resolve();
  }

  // Start-up lists every stored instance at once, as it was stored (nothing to save), and
  // connects the first ones in the background, a few at a time.
  const stored = readStoredInstances(storage);
  for (const { url, password } of stored) passwords.set(url, password);
  connectStoredKeys(
    connections,
    stored.map(({ url }) => url),
    (url) => track(url, false),
  );

  return { instances, addInstance, connectInstance, disconnectInstance, removeInstance };
}
