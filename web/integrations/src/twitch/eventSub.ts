// The EventSub sessions of the enabled accounts, held by the keyed connections (one per account):
// a session is welcomed within the attempt limit, subscribed once at its welcome, follows
// Twitch's reconnect message to a new socket without subscribing again (that socket too is
// welcomed within the limit), and is replaced (with a growing wait) when its socket is lost or
// falls silent past the keepalive timeout, once it had been welcomed. Only a close the package
// asks for, or Twitch dropping a session it gave no subscription, ends it for good. Every socket
// handler acts only while its session is current.
import { ReactiveMap } from "@solid-primitives/map";
import { serviceUrl } from "@kestrolune/bridge";
import type { Core } from "@kestrolune/engine";
import type { ConnectionState } from "@kestrolune/ui";
import { createKeyedConnections, type ConnectionAttempt } from "../shared/connection/keyedConnections";
import { openPageSocket, type OpenSocket } from "../shared/connection/pageSocket";
import { onceConnected, retryGrowing } from "../shared/connection/retryPolicy";
import { attemptDeadline, attemptLimitMs, type AttemptDeadline } from "../shared/attemptLimit";
import { refusedUrlText } from "../shared/refusedUrl";
import { eventSubUrl } from "./endpoints";
import { readEventSubMessage } from "./eventSubMessages";
import { subscriptionRequest, subscriptionTypes } from "./eventSubSubscriptions";
import type { HelixClient } from "./helixClient";
import type { SetAccountFlags } from "./persisted";
import { createSeenMessages, type SeenMessages } from "./seenMessages";

export interface EventSubStatus {
  state: ConnectionState;
  /** Why the account has no session, when it ended by itself. */
  reason?: string;
}

/** A notification of an account, after repeats of a message id are dropped. */
export interface EventSubNotification {
  type: string;
  event: unknown;
}

export interface TwitchEventSub {
  /** Account id to its welcomed EventSub socket. */
  sockets: ReactiveMap<string, WebSocket>;
  /** Opens and subscribes the account's session; completes once the subscriptions are answered. */
  connectSocket(accountId: string): Promise<void>;
  /** Closes the account's session for good (no new session follows). */
  disconnectSocket(accountId: string): void;
  /** The settings panel's Connect: remembers the flag, then connects. */
  enable(accountId: string): Promise<void>;
  /** The settings panel's Disconnect: closes the session and clears the flag. */
  disable(accountId: string): void;
  /** Where the account's session stands; reactive. */
  status(accountId: string): EventSubStatus;
  /** Calls the listener with each notification of the account, each message id once. */
  listen(accountId: string, listener: (notification: EventSubNotification) => void): () => void;
}

export interface EventSubTiming {
  /** Added to the welcome's keepalive timeout before a silent socket counts as lost. */
  keepaliveMarginMs: number;
  /** Used when the welcome names no keepalive timeout. */
  defaultKeepaliveMs: number;
  /** The range a welcome's keepalive timeout is brought into. */
  minKeepaliveMs: number;
  maxKeepaliveMs: number;
  firstRetryMs: number;
  retryFactor: number;
  maxRetryMs: number;
  /** How long a new session may take to be welcomed. */
  attemptLimitMs: number;
  /** How long a message id is remembered, and how many at most per account. */
  seenWindowMs: number;
  seenMaxIds: number;
}

export const defaultEventSubTiming: EventSubTiming = {
  keepaliveMarginMs: 3_000,
  defaultKeepaliveMs: 10_000,
  // Twitch names 10 to 600 s; shorter ones are kept for tests, and the margin still applies.
  minKeepaliveMs: 1_000,
  maxKeepaliveMs: 600_000,
  firstRetryMs: 1_000,
  retryFactor: 1.5,
  maxRetryMs: 30_000,
  attemptLimitMs,
  seenWindowMs: 10 * 60_000,
  seenMaxIds: 20_000,
};

/**
 * The keepalive timeout of a welcome, in milliseconds, within the timing's range: a timer's delay
 * past 2^31 - 1 ms fires at once, which would drop every session as soon as it is welcomed.
 */
export function keepaliveTimeoutMs(seconds: number | undefined, timing: EventSubTiming): number {
  if (seconds === undefined) return timing.defaultKeepaliveMs;
  return Math.min(timing.maxKeepaliveMs, Math.max(timing.minKeepaliveMs, seconds * 1000));
}

/** Twitch moves a session only to another secure socket; any other URL is not followed. */
export function isReconnectUrl(url: string): boolean {
  return URL.canParse(url) && new URL(url).protocol === "wss:";
}

export interface EventSubDeps {
  core: Pick<Core, "getCredential">;
  helixClient: HelixClient;
  setFlags: SetAccountFlags;
  openSocket?: OpenSocket;
  timing?: Partial<EventSubTiming>;
}

/** One session of an account: its welcomed socket, and a socket being opened (the first, or a handover). */
interface Session {
  live: WebSocket | undefined;
  opening: WebSocket | undefined;
  keepaliveTimer: ReturnType<typeof setTimeout> | undefined;
  /** The time limit of a handover socket, until it is welcomed or given up. */
  handoverDeadline: AttemptDeadline | undefined;
  /** Settles once the session's subscriptions are answered, or it ended before; fails on a refused URL. */
  subscribed: Promise<void>;
  /** Closes both sockets; nothing of the session acts any more. */
  close(): void;
}

const noCredential = "The web service holds no Twitch credential for this account";
const closedEarly = "EventSub closed before the session was welcomed";
const unusedSessionCode = 4003;
const unusedSession = "Twitch accepted none of the subscriptions of this account";

export function createEventSub(deps: EventSubDeps): TwitchEventSub {
  const timing = { ...defaultEventSubTiming, ...deps.timing };
  const openSocket: OpenSocket = deps.openSocket ?? openPageSocket;
  const sockets = new ReactiveMap<string, WebSocket>();
  const listeners = new Map<string, Set<(notification: EventSubNotification) => void>>();
  const seen = new Map<string, SeenMessages>();
  /** The account's newest session. */
  const latest = new Map<string, Session>();

  function deliver(accountId: string, messageId: string | undefined, notification: EventSubNotification) {
    if (messageId !== undefined) {
      let ids = seen.get(accountId);
      if (ids === undefined) {
        ids = createSeenMessages({ windowMs: timing.seenWindowMs, maxIds: timing.seenMaxIds });
        seen.set(accountId, ids);
      }
      if (!ids.firstSeen(messageId)) return;
    }
    for (const listener of [...(listeners.get(accountId) ?? [])]) listener(notification);
  }

  /** Opens a session for the account; the attempt connects at its first welcome. */
  function openSession(accountId: string, attempt: ConnectionAttempt): Session {
    let settleSubscribed: (error?: Error) => void = () => undefined;
    let closed = false;
    let subscribing = false;
    const session: Session = {
      live: undefined,
      opening: undefined,
      keepaliveTimer: undefined,
      handoverDeadline: undefined,
      subscribed: new Promise<void>((resolve, reject) => {
        settleSubscribed = (error) => (error === undefined ? resolve() : reject(error));
      }),
      close() {
        closed = true;
        clearTimeout(session.keepaliveTimer);
        session.handoverDeadline?.clear();
        // Subscriptions under way are still answered; the caller waits for them.
        if (!subscribing) settleSubscribed();
        for (const socket of [session.opening, session.live]) {
          if (socket !== undefined && sockets.get(accountId) === socket) sockets.delete(accountId);
          socket?.close();
        }
        session.opening = session.live = undefined;
      },
    };
    latest.set(accountId, session);
    const current = () => !closed && attempt.own();

    /** The session is gone: the keyed connections decide what follows. */
    const end = (reason: string) => {
      if (!current()) return;
      session.close();
      attempt.ended(reason);
    };

    /** Ends the account's connection for good, with no retry. */
    const endForGood = (reason: string) => {
      if (current()) connections.disconnect(accountId, reason);
    };

    const armKeepalive = (timeoutMs: number) => {
      clearTimeout(session.keepaliveTimer);
      // Silent past the timeout: the session is gone even if the socket has not noticed.
      session.keepaliveTimer = setTimeout(() => end("EventSub fell silent"), timeoutMs + timing.keepaliveMarginMs);
    };

    /** Wires a socket of the session; `subscribe` runs once at its welcome when it starts the session. */
    const watch = (socket: WebSocket, subscribe: ((sessionId: string) => Promise<void>) | undefined) => {
      let keepaliveMs = timing.defaultKeepaliveMs;
      socket.addEventListener("message", (event: MessageEvent) => {
        if (!current() || (socket !== session.live && socket !== session.opening)) return;
        const message = readEventSubMessage(event.data);
        if (socket === session.live) armKeepalive(keepaliveMs);
        switch (message.kind) {
          case "welcome": {
            if (socket !== session.opening) return;
            keepaliveMs = keepaliveTimeoutMs(message.keepaliveSeconds, timing);
            session.opening = undefined;
            session.handoverDeadline?.clear();
            session.handoverDeadline = undefined;
            // A handover: the old socket is replaced, and its close is no longer the session's concern.
            const old = session.live;
            session.live = socket;
            old?.close();
            sockets.set(accountId, socket);
            attempt.connected();
            armKeepalive(keepaliveMs);
            // Subscribing waits for every request to settle and never rejects.
            if (subscribe !== undefined) {
              subscribing = true;
              void subscribe(message.sessionId).then(() => settleSubscribed());
            }
            return;
          }
          case "notification":
            deliver(accountId, message.messageId, { type: message.type, event: message.event });
            return;
          case "reconnect": {
            if (socket !== session.live || session.opening !== undefined || !isReconnectUrl(message.url)) return;
            try {
              session.opening = openSocket(serviceUrl(message.url));
            } catch {
              // A URL the page refuses: the old session runs until Twitch closes it.
              return;
            }
            watch(session.opening, undefined);
            session.handoverDeadline = attemptDeadline((error) => giveUpHandover(error.message), timing.attemptLimitMs);
            return;
          }
          default:
            return;
        }
      });
      socket.addEventListener("close", (event: CloseEvent) => {
        if (!current()) return;
        if (socket === session.opening) {
          session.opening = undefined;
          session.handoverDeadline?.clear();
          session.handoverDeadline = undefined;
          // A failed handover leaves the live socket running; a session with neither is gone.
          if (session.live === undefined) end(closedEarly);
          return;
        }
        if (socket !== session.live) return;
        session.live = undefined;
        clearTimeout(session.keepaliveTimer);
        if (sockets.get(accountId) === socket) sockets.delete(accountId);
        // Twitch drops a session none of whose subscriptions it accepted; a new one would fare no better.
        if (event.code === unusedSessionCode) endForGood(unusedSession);
        else if (session.opening === undefined) end("The EventSub connection closed");
        // A handover socket still opening becomes the session when it is welcomed, within its limit.
        else attempt.reconnecting();
      });
    };

    /** A handover socket that was not welcomed in time: closed, and without a live socket the session is lost as in a drop. */
    const giveUpHandover = (reason: string) => {
      const socket = session.opening;
      if (!current() || socket === undefined) return;
      session.opening = undefined;
      session.handoverDeadline = undefined;
      socket.close();
      if (session.live === undefined) end(reason);
    };

    void (async () => {
      const credential = await deps.core.getCredential("twitch", accountId);
      if (!current()) return;
      if (credential === null) {
        endForGood(noCredential);
        return;
      }
      let socket: WebSocket;
      try {
        socket = openSocket(serviceUrl(eventSubUrl));
      } catch (error) {
        const reason = refusedUrlText(error);
        settleSubscribed(new Error(reason));
        attempt.ended(reason);
        return;
      }
      session.opening = socket;
      watch(socket, async (sessionId) => {
        const requests = subscriptionTypes.map(async (type) =>
          deps.helixClient.call("POST /eventsub/subscriptions", credential, {
            body: JSON.stringify(subscriptionRequest(type, accountId, sessionId)),
          }),
        );
        // A refused subscription only means its nodes never fire.
        await Promise.allSettled(requests);
      });
    })().catch((error: unknown) => {
      const reason = error instanceof Error ? error.message : String(error);
      settleSubscribed(new Error(reason));
      if (current()) attempt.ended(reason);
    });
    return session;
  }

  const connections = createKeyedConnections<string, Session>({
    open: openSession,
    close: (session) => session.close(),
    // A session that was running once is replaced; a first one that never got going ends there.
    retry: onceConnected(retryGrowing({ firstMs: timing.firstRetryMs, factor: timing.retryFactor, maxMs: timing.maxRetryMs })),
    limitMs: timing.attemptLimitMs,
  });

  const eventSub: TwitchEventSub = {
    sockets,
    connectSocket(accountId) {
      const now = connections.state(accountId);
      if (now.type === "connected") return Promise.resolve();
      // An attempt under way is waited on, not replaced.
      if (now.type === "disconnected") void connections.connect(accountId);
      return latest.get(accountId)?.subscribed ?? Promise.resolve();
    },
    disconnectSocket(accountId) {
      connections.disconnect(accountId);
    },
    async enable(accountId) {
      deps.setFlags(accountId, { eventsub: true });
      await eventSub.connectSocket(accountId);
    },
    disable(accountId) {
      eventSub.disconnectSocket(accountId);
      deps.setFlags(accountId, { eventsub: false });
    },
    status(accountId) {
      const state = connections.state(accountId);
      if (state.type !== "disconnected") return { state: state.type };
      return state.reason === undefined ? { state: "disconnected" } : { state: "disconnected", reason: state.reason };
    },
    listen(accountId, listener) {
      let set = listeners.get(accountId);
      if (set === undefined) {
        set = new Set();
        listeners.set(accountId, set);
      }
      set.add(listener);
      return () => void set.delete(listener);
    },
  };
  return eventSub;
}
