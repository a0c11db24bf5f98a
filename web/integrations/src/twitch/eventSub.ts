// The EventSub sockets of the enabled accounts. One link per account at a time: it opens a
// session, subscribes it once the session is welcomed, follows Twitch's reconnect message to a
// new socket without subscribing again, and opens a new session (with backoff) when its socket
// is lost or falls silent past the keepalive timeout. Only a close the package asks for ends it.
// Every socket handler acts only while its socket is still its link's own.
import { ReactiveMap } from "@solid-primitives/map";
import { serviceUrl } from "@kestrolune/bridge";
import type { Core } from "@kestrolune/engine";
import type { ConnectionState } from "@kestrolune/ui";
import { openPageSocket, type OpenSocket } from "../shared/connection/pageSocket";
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

/** One account's connection: at most one welcomed socket and one socket being opened. */
interface Link {
  accountId: string;
  stopped: boolean;
  /** The welcomed socket, the one in `sockets`. */
  live: WebSocket | undefined;
  /** A socket opened for a new session, or for a handover while `live` still runs. */
  opening: WebSocket | undefined;
  /** The new-session attempt under way. */
  attempt: Promise<void> | undefined;
  /** Set once a session was welcomed: from then on a lost session is replaced. */
  welcomedOnce: boolean;
  keepaliveTimer: ReturnType<typeof setTimeout> | undefined;
  retryTimer: ReturnType<typeof setTimeout> | undefined;
  retryMs: number;
}

const noCredential = "The web service holds no Twitch credential for this account";
const closedEarly = "EventSub closed before the session was welcomed";
const unusedSessionCode = 4003;
const unusedSession = "Twitch accepted none of the subscriptions of this account";

export function createEventSub(deps: EventSubDeps): TwitchEventSub {
  const timing = { ...defaultEventSubTiming, ...deps.timing };
  const openSocket: OpenSocket = deps.openSocket ?? openPageSocket;
  const sockets = new ReactiveMap<string, WebSocket>();
  const statuses = new ReactiveMap<string, EventSubStatus>();
  const links = new Map<string, Link>();
  const listeners = new Map<string, Set<(notification: EventSubNotification) => void>>();
  const seen = new Map<string, SeenMessages>();

  const isCurrent = (link: Link) => links.get(link.accountId) === link && !link.stopped;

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

  function clearTimers(link: Link) {
    clearTimeout(link.keepaliveTimer);
    clearTimeout(link.retryTimer);
    link.keepaliveTimer = undefined;
    link.retryTimer = undefined;
  }

  /** Forgets the link and shows the account disconnected. */
  function endLink(link: Link, reason?: string) {
    clearTimers(link);
    if (links.get(link.accountId) !== link) return;
    links.delete(link.accountId);
    statuses.set(link.accountId, reason === undefined ? { state: "disconnected" } : { state: "disconnected", reason });
  }

  /** Takes the live socket out of `sockets` (when it is still there) and closes it. */
  function dropLive(link: Link) {
    const socket = link.live;
    if (socket === undefined) return;
    link.live = undefined;
    clearTimeout(link.keepaliveTimer);
    link.keepaliveTimer = undefined;
    if (sockets.get(link.accountId) === socket) sockets.delete(link.accountId);
    socket.close();
  }

  function scheduleRetry(link: Link) {
    if (!isCurrent(link) || link.retryTimer !== undefined || link.attempt !== undefined) return;
    statuses.set(link.accountId, { state: "connecting" });
    const delay = link.retryMs;
    link.retryMs = Math.min(timing.maxRetryMs, link.retryMs * timing.retryFactor);
    link.retryTimer = setTimeout(() => {
      link.retryTimer = undefined;
      // The attempt's end schedules the next try.
      startSession(link).catch(() => undefined);
    }, delay);
  }

  function armKeepalive(link: Link, timeoutMs: number) {
    clearTimeout(link.keepaliveTimer);
    link.keepaliveTimer = setTimeout(() => {
      link.keepaliveTimer = undefined;
      if (!isCurrent(link)) return;
      // Silent past the timeout: the session is gone even if the socket has not noticed.
      dropLive(link);
      if (link.opening === undefined) scheduleRetry(link);
    }, timeoutMs + timing.keepaliveMarginMs);
  }

  /** Wires a socket of the link; `subscribe` runs once at its welcome when it starts a new session. */
  function watch(
    link: Link,
    socket: WebSocket,
    subscribe: ((sessionId: string) => Promise<void>) | undefined,
    closedBeforeWelcome: () => void,
  ) {
    let keepaliveMs = timing.defaultKeepaliveMs;
    let welcomed = false;
    socket.addEventListener("message", (event: MessageEvent) => {
      if (!isCurrent(link) || (socket !== link.live && socket !== link.opening)) return;
      const message = readEventSubMessage(event.data);
      if (socket === link.live) armKeepalive(link, keepaliveMs);
      switch (message.kind) {
        case "welcome": {
          if (socket !== link.opening) return;
          welcomed = true;
          keepaliveMs = keepaliveTimeoutMs(message.keepaliveSeconds, timing);
          link.opening = undefined;
          // A handover: the old socket is replaced, and its close is no longer the link's concern.
          const old = link.live;
          link.live = socket;
          if (old !== undefined) old.close();
          link.welcomedOnce = true;
          link.retryMs = timing.firstRetryMs;
          sockets.set(link.accountId, socket);
          statuses.set(link.accountId, { state: "connected" });
          armKeepalive(link, keepaliveMs);
          // Subscribing waits for every request to settle and never rejects.
          void subscribe?.(message.sessionId);
          return;
        }
        case "notification":
          deliver(link.accountId, message.messageId, { type: message.type, event: message.event });
          return;
        case "reconnect": {
          if (socket !== link.live || link.opening !== undefined || !isReconnectUrl(message.url)) return;
          let next: WebSocket;
          try {
            next = openSocket(serviceUrl(message.url));
          } catch {
            // A URL the page refuses: the old session runs until Twitch closes it.
            return;
          }
          link.opening = next;
          watch(link, next, undefined, () => undefined);
          return;
        }
        default:
          return;
      }
    });
    socket.addEventListener("close", (event: CloseEvent) => {
      if (!welcomed) closedBeforeWelcome();
      if (links.get(link.accountId) !== link) return;
      if (socket === link.opening) {
        link.opening = undefined;
        // A new session's attempt decides what follows when it settles; a failed handover
        // leaves the live socket running, or replaces a session already lost.
        if (link.attempt === undefined && !link.stopped && link.live === undefined) scheduleRetry(link);
        return;
      }
      if (socket !== link.live) return;
      link.live = undefined;
      clearTimeout(link.keepaliveTimer);
      link.keepaliveTimer = undefined;
      if (sockets.get(link.accountId) === socket) sockets.delete(link.accountId);
      // A handover socket still opening becomes the session when it is welcomed.
      if (link.stopped || link.opening !== undefined) return;
      // Twitch drops a session none of whose subscriptions it accepted; a new one would fare no better.
      if (event.code === unusedSessionCode) endLink(link, unusedSession);
      else scheduleRetry(link);
    });
  }

  /** Opens a new session for the link; settles when its subscriptions are answered or it ends early. */
  function startSession(link: Link): Promise<void> {
    const attempt = (async () => {
      const credential = await deps.core.getCredential("twitch", link.accountId);
      if (!isCurrent(link)) return;
      if (credential === null) {
        endLink(link, noCredential);
        return;
      }
      statuses.set(link.accountId, { state: "connecting" });
      // A URL the page's WebSocket refuses throws here and ends the attempt with its message.
      const socket = openSocket(serviceUrl(eventSubUrl));
      link.opening = socket;
      await new Promise<void>((settle) => {
        const subscribe = async (sessionId: string) => {
          const requests = subscriptionTypes.map(async (type) =>
            deps.helixClient.call("POST /eventsub/subscriptions", credential, {
              body: JSON.stringify(subscriptionRequest(type, link.accountId, sessionId)),
            }),
          );
          // A refused subscription only means its nodes never fire.
          await Promise.allSettled(requests);
          settle();
        };
        watch(link, socket, subscribe, settle);
      });
    })();
    link.attempt = attempt;
    const settled = (error?: unknown) => {
      if (link.attempt === attempt) link.attempt = undefined;
      if (!isCurrent(link) || link.live !== undefined || link.opening !== undefined) return;
      // A session that was running once is replaced; a first one that never got going ends here.
      if (link.welcomedOnce) scheduleRetry(link);
      else endLink(link, error === undefined ? closedEarly : error instanceof Error ? error.message : String(error));
    };
    attempt.then(() => settled(), settled);
    return attempt;
  }

  const eventSub: TwitchEventSub = {
    sockets,
    connectSocket(accountId) {
      const existing = links.get(accountId);
      if (existing !== undefined) {
        if (existing.attempt !== undefined) return existing.attempt;
        if (existing.retryTimer !== undefined) {
          // Asked again while waiting to retry: try now.
          clearTimeout(existing.retryTimer);
          existing.retryTimer = undefined;
          return startSession(existing);
        }
        return Promise.resolve();
      }
      const link: Link = {
        accountId,
        stopped: false,
        live: undefined,
        opening: undefined,
        attempt: undefined,
        welcomedOnce: false,
        keepaliveTimer: undefined,
        retryTimer: undefined,
        retryMs: timing.firstRetryMs,
      };
      links.set(accountId, link);
      statuses.set(accountId, { state: "connecting" });
      return startSession(link);
    },
    disconnectSocket(accountId) {
      const link = links.get(accountId);
      if (link === undefined) {
        sockets.get(accountId)?.close();
        return;
      }
      link.stopped = true;
      const opening = link.opening;
      link.opening = undefined;
      opening?.close();
      dropLive(link);
      endLink(link);
    },
    async enable(accountId) {
      deps.setFlags(accountId, { eventsub: true });
      await eventSub.connectSocket(accountId);
    },
    disable(accountId) {
      eventSub.disconnectSocket(accountId);
      deps.setFlags(accountId, { eventsub: false });
    },
    status: (accountId) => statuses.get(accountId) ?? { state: "disconnected" },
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
