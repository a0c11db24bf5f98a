// Connections kept by key (a URL, a bot, an instance): one attempt per key at a time, each with a
// time limit, its state in a reactive map the panels read, and the package's retry rule applied
// when an attempt fails or a connection drops. Every event of a socket reaches the map only
// through its own attempt, and an attempt that is no longer its key's current one changes
// nothing: a late close of a replaced or removed connection never marks the new one
// disconnected, removes it or starts a retry.
import type { SocketConnectionState } from "@kestrolune/ui";
import { ReactiveMap } from "@solid-primitives/map";
import { ReactiveSet } from "@solid-primitives/set";
import { attemptDeadline, attemptLimitMs } from "../attemptLimit";
import { refusedUrlText } from "../refusedUrl";
import { noRetry, steadyConnectionMs, type RetryPolicy } from "./retryPolicy";

export type ConnectionState<Socket> = SocketConnectionState<Socket>;

/** What a socket's handlers report to the connection they belong to. */
export interface ConnectionAttempt {
  /** Still its key's current attempt: events of any other are stale. */
  own(): boolean;
  /** The peer has answered as the service wants (opened, said hello, identified). */
  connected(): void;
  /**
   * The peer is there, and what is left of the handshake waits on its user (a plugin to be
   * allowed): the time limit no longer applies to this attempt, and whoever waits on `connect`
   * goes on.
   */
  answered(): void;
  /**
   * A client library lost the connection and is getting it back by itself: the key shows
   * connecting again, the time limit starts anew, and `connected` counts once more.
   */
  reconnecting(): void;
  /**
   * The socket is gone: a failed attempt before `connected`, a drop after it. Only the first
   * call counts, and only while the attempt is its key's own. `failed` counts the end as a
   * failed attempt even after `connected` (a service that welcomes and then refuses).
   */
  ended(reason?: string, how?: { failed: boolean }): void;
}

export interface ConnectionRules<Key, Socket> {
  /** Opens the key's socket, wiring its events to `attempt`; a throw is a refused URL. */
  open(key: Key, attempt: ConnectionAttempt): Socket;
  close(socket: Socket): void;
  /** What follows a failed attempt or a drop; nothing unless told. */
  retry?: RetryPolicy;
  /** How long an attempt may take to connect. */
  limitMs?: number;
  /** Retries leave the key's state as it is until they connect (see `connect`'s `quiet`). */
  quietRetries?: boolean;
  /** Called as each retry starts. */
  retrying?(key: Key): void;
  /** Called as an attempt or connection ends by itself (not when replaced, disconnected or removed), before any retry is planned. */
  ended?(key: Key, reason: string | undefined): void;
}

export interface KeyedConnections<Key, Socket> {
  /** Every key the package lists, with where its connection stands. */
  readonly states: ReactiveMap<Key, ConnectionState<Socket>>;
  /** The key's state; disconnected when it is not listed. */
  state(key: Key): ConnectionState<Socket>;
  /** The key's connected socket, if it has one. */
  socket(key: Key): Socket | undefined;
  /**
   * Retries of the key go on: one waits for its time or is under way, and none has connected
   * since. Reactive; `disconnect` stops them.
   */
  retrying(key: Key): boolean;
  /**
   * Lists the key as connecting before its attempt starts (one queued behind others); returns
   * the record, which stays in the map until something else happens to the key.
   */
  markWaiting(key: Key): ConnectionState<Socket>;
  /**
   * Lists the key and opens a new connection, replacing any; ends when the attempt connects, is
   * answered or fails. A `quiet` attempt leaves the key's state as it is (disconnected) until it connects.
   */
  connect(key: Key, quiet?: boolean): Promise<void>;
  /** Closes the key's connection and stops its retries; the key stays (or becomes) listed, disconnected. */
  disconnect(key: Key, reason?: string): void;
  /** Closes the key's connection and stops listing it. */
  remove(key: Key): void;
}

interface Running<Socket> {
  socket?: Socket;
  /** Ends the attempt's promise; the attempt reports nothing more. */
  finish(): void;
}

const disconnected = <Socket>(reason?: string): ConnectionState<Socket> =>
  reason === undefined ? { type: "disconnected" } : { type: "disconnected", reason };

export function createKeyedConnections<Key, Socket>(rules: ConnectionRules<Key, Socket>): KeyedConnections<Key, Socket> {
  const retry = rules.retry ?? noRetry;
  const states = new ReactiveMap<Key, ConnectionState<Socket>>();
  const current = new Map<Key, Running<Socket>>();
  const retryTimers = new Map<Key, ReturnType<typeof setTimeout>>();
  /** Keys whose retries go on (see `retrying`). */
  const retryingKeys = new ReactiveSet<Key>();
  /** Retries started since the package last asked to connect, per key. */
  const retries = new Map<Key, number>();
  /** Retries started since the package asked to connect or a connection that held ended, per key. */
  const retriesInRow = new Map<Key, number>();

  const cancelRetry = (key: Key) => {
    clearTimeout(retryTimers.get(key));
    retryTimers.delete(key);
  };

  /** Ends the key's attempt or connection without a word from it; returns its socket. */
  const drop = (key: Key): Socket | undefined => {
    cancelRetry(key);
    const running = current.get(key);
    current.delete(key);
    running?.finish();
    return running?.socket;
  };

  const scheduleRetry = (key: Key, wasConnected: boolean) => {
    const count = retries.get(key) ?? 0;
    const delay = retry({ wasConnected, retries: count, retriesInRow: retriesInRow.get(key) ?? 0 });
    if (delay === undefined) {
      retryingKeys.delete(key);
      return;
    }
    retryingKeys.add(key);
    const timer = setTimeout(() => {
      if (retryTimers.get(key) !== timer) return;
      retryTimers.delete(key);
      retries.set(key, count + 1);
      retriesInRow.set(key, (retriesInRow.get(key) ?? 0) + 1);
      rules.retrying?.(key);
      void start(key, rules.quietRetries === true);
    }, delay);
    retryTimers.set(key, timer);
  };

  const start = (key: Key, quiet: boolean): Promise<void> => {
    const replaced = drop(key);
    if (replaced !== undefined) rules.close(replaced);
    return new Promise<void>((done) => {
      let finished = false;
      let wasConnected = false;
      /** Connected for the steady time: its end starts the waits afresh. */
      let held = false;
      let steadyTimer: ReturnType<typeof setTimeout> | undefined;
      const running: Running<Socket> = {
        finish() {
          finished = true;
          deadline.clear();
          clearTimeout(steadyTimer);
          done();
        },
      };
      const own = () => current.get(key) === running;
      /** The attempt's socket while the attempt is live and its key's own. */
      const liveSocket = () => (!finished && own() ? running.socket : undefined);
      const attempt: ConnectionAttempt = {
        own,
        connected() {
          const ws = liveSocket();
          if (ws === undefined) return;
          deadline.clear();
          wasConnected = true;
          retryingKeys.delete(key);
          // Counted from the first connect: a library's own reconnects do not start it anew.
          steadyTimer ??= setTimeout(() => (held = true), steadyConnectionMs);
          states.set(key, { type: "connected", ws });
          done();
        },
        answered() {
          if (liveSocket() === undefined) return;
          deadline.clear();
          done();
        },
        reconnecting() {
          const ws = liveSocket();
          if (ws === undefined) return;
          deadline.clear();
          deadline = startDeadline();
          states.set(key, { type: "connecting", ws });
        },
        ended(reason, how) {
          if (finished || !own()) return;
          running.finish();
          current.delete(key);
          // A peer that accepts and drops at once keeps the waits growing.
          if (held && how?.failed !== true) retriesInRow.delete(key);
          states.set(key, disconnected(reason));
          rules.ended?.(key, reason);
          scheduleRetry(key, wasConnected);
        },
      };
      // A peer that never answers fails the attempt like a refusal.
      const startDeadline = () =>
        attemptDeadline((error) => {
          const socket = running.socket;
          attempt.ended(error.message);
          if (socket !== undefined) rules.close(socket);
        }, rules.limitMs ?? attemptLimitMs);
      let deadline = startDeadline();
      current.set(key, running);
      try {
        running.socket = rules.open(key, attempt);
      } catch (error) {
        // A URL the page's WebSocket refuses outright, such as one without a scheme.
        attempt.ended(refusedUrlText(error));
        return;
      }
      if (own() && !finished && !quiet) states.set(key, { type: "connecting", ws: running.socket });
    });
  };

  return {
    states,
    state: (key) => states.get(key) ?? disconnected(),
    socket(key) {
      const state = states.get(key);
      return state?.type === "connected" ? state.ws : undefined;
    },
    retrying: (key) => retryingKeys.has(key),
    markWaiting(key) {
      const waiting: ConnectionState<Socket> = { type: "connecting" };
      states.set(key, waiting);
      return waiting;
    },
    connect(key, quiet = false) {
      retries.delete(key);
      retriesInRow.delete(key);
      retryingKeys.delete(key);
      return start(key, quiet);
    },
    disconnect(key, reason) {
      const socket = drop(key);
      retryingKeys.delete(key);
      states.set(key, disconnected(reason));
      if (socket !== undefined) rules.close(socket);
    },
    remove(key) {
      const socket = drop(key);
      retryingKeys.delete(key);
      retries.delete(key);
      retriesInRow.delete(key);
      states.delete(key);
      if (socket !== undefined) rules.close(socket);
    },
  };
}
