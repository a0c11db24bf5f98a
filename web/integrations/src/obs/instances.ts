// The package's context: one connection per configured OBS instance, kept in a reactive map by
// URL and stored as a list. Every handler of a client or timer acts only while the map entry it
// would change is still the record it wrote or read, so a stale close never touches a newer
// connection, and a close the package asked for (it stores its own record first) starts no retry.
import { pageStore, type KeyValueStore } from "@kestrolune/engine";
import { ReactiveMap } from "@solid-primitives/map";
import { attemptLimitMs, limitAttempt } from "../shared/attemptLimit";
import { connectStoredList, notStartedReason } from "../shared/attemptQueue";
import { eventSubscriptions, ObsWebSocketClient, type ObsSocket } from "./client";
import { readStoredInstances, writeStoredInstances } from "./storedInstances";

export type InstanceState = "connecting" | "connected" | "disconnected";

export interface ObsInstance {
  state: InstanceState;
  password: string | null;
  /** The connected client; present only while `state` is "connected". */
  obs?: ObsSocket;
  /** Why the last attempt or connection ended, when the client said. */
  reason?: string;
}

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

function reasonOf(error: unknown): string | undefined {
  if (!(error instanceof Error)) return undefined;
  const code = (error as { code?: unknown }).code;
  if (error.message) return error.message;
  return typeof code === "number" ? `code ${code}` : undefined;
}

export function createObsContext(options: ObsContextOptions = {}): ObsContext {
  const storage = options.storage ?? pageStore;
  const createClient = options.createClient ?? (() => new ObsWebSocketClient());
  const retryDelay = options.retryDelay ?? reconnectDelay;
  const attemptLimit = options.attemptLimit ?? attemptLimitMs;
  const instances = new ReactiveMap<string, ObsInstance>();
  const retries = new Map<string, ReturnType<typeof setTimeout>>();
  /** The attempt in flight per URL: its client and its end. */
  const attempts = new Map<string, { client: ObsSocket; done: Promise<void> }>();

  const save = () =>
    writeStoredInstances(
      storage,
      [...instances].map(([url, { password }]) => ({ url, password })),
    );

  function cancelRetry(url: string): void {
    const timer = retries.get(url);
    if (timer === undefined) return;
    clearTimeout(timer);
    retries.delete(url);
  }

  function scheduleRetry(url: string): void {
    cancelRetry(url);
    const timer = setTimeout(() => {
      if (retries.get(url) !== timer) return;
      retries.delete(url);
      console.log("disconnect running");
      void connectInstance(url);
    }, retryDelay);
    retries.set(url, timer);
  }

  /** A lost or failed connection of the record `own`: marks it disconnected and retries. */
  function loss(url: string, own: ObsInstance, error?: unknown): void {
    if (instances.get(url) !== own) return;
    instances.set(url, { state: "disconnected", password: own.password, reason: reasonOf(error) });
    scheduleRetry(url);
  }

  async function attempt(url: string, read: ObsInstance, client: ObsSocket, done: { promise?: Promise<void> }): Promise<void> {
    try {
      try {
        // An empty password sends no authentication: the client only answers a challenge
        // when it has a non-empty one.
        // A peer that never finishes the handshake fails the attempt like a refusal; the
        // abandoned client is closed without waiting, since a socket that never opened may
        // never report its close either.
        await limitAttempt(
          client.connect(url, read.password ?? undefined, eventSubscriptions),
          () => void client.disconnect().catch(() => undefined),
          attemptLimit,
        );
      } catch (error) {
        loss(url, read, error);
        return;
      }
      if (instances.get(url) !== read) {
        // Replaced or removed while connecting: this client is not the instance's.
        await client.disconnect().catch(() => undefined);
        return;
      }
      const connected: ObsInstance = { state: "connected", obs: client, password: read.password };
      const onLoss = (error: unknown) => loss(url, connected, error);
      client.on("ConnectionClosed", onLoss as (data: never) => void);
      client.on("ConnectionError", onLoss as (data: never) => void);
      // Node listeners move to the new client as this record is stored; only then is the
      // opening announced, so that they hear it.
      instances.set(url, connected);
      save();
      client.announceOpened();
    } finally {
      if (attempts.get(url)?.done === done.promise) attempts.delete(url);
    }
  }

  function connectInstance(url: string): Promise<void> {
    const running = attempts.get(url);
    if (running) return running.done;
    const read = instances.get(url);
    // One open client per instance: a connected entry is left alone.
    if (read === undefined || read.state === "connected") return Promise.resolve();
    cancelRetry(url);
    const client = createClient();
    const done: { promise?: Promise<void> } = {};
    // The attempt waits on its client before it can end, so it is registered in time.
    const promise = attempt(url, read, client, done);
    done.promise = promise;
    attempts.set(url, { client, done: promise });
    return promise;
  }

  /**
   * Closes the client of an attempt in flight and waits for the attempt to end, which its close
   * or at the latest its time limit brings.
   */
  async function abandonAttempt(url: string): Promise<void> {
    const running = attempts.get(url);
    if (running === undefined) return;
    void running.client.disconnect().catch(() => undefined);
    await running.done;
  }

  async function disconnectInstance(url: string): Promise<void> {
    const record = instances.get(url);
    if (record === undefined || record.state !== "connected") return;
    instances.set(url, { state: "disconnected", password: record.password });
    await record.obs?.disconnect();
  }

  async function addInstance(url: string, password?: string | null): Promise<void> {
    await disconnectInstance(url);
    instances.set(url, { state: "connecting", password: password ?? null });
    save();
    cancelRetry(url);
    await abandonAttempt(url);
    await connectInstance(url);
  }

  async function removeInstance(url: string): Promise<void> {
    await disconnectInstance(url);
    cancelRetry(url);
    instances.delete(url);
    save();
    await abandonAttempt(url);
  }

  // Start-up lists every stored instance at once, as it was stored (nothing to save), and
  // connects the first ones in the background, a few at a time.
  const queued = new Map<string, ObsInstance>();
  for (const { url, password } of readStoredInstances(storage)) {
    const record: ObsInstance = { state: "connecting", password };
    queued.set(url, record);
    instances.set(url, record);
  }
  connectStoredList(
    [...queued.keys()],
    // An instance removed, added again or connected from the panel while it waited is left as it is now.
    (url) => (instances.get(url) === queued.get(url) ? connectInstance(url) : Promise.resolve()),
    (url) => {
      const record = queued.get(url)!;
      if (instances.get(url) === record) instances.set(url, { state: "disconnected", password: record.password, reason: notStartedReason });
    },
  );

  return { instances, addInstance, connectInstance, disconnectInstance, removeInstance };
}
