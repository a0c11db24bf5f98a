import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { Core, Some, type Credential } from "@kestrolune/engine";
import { setTestEndpoints } from "@kestrolune/bridge";
import { createGatewayConnections } from "../../src/discord/gatewaySocket";
import { createGoXLRPackage } from "../../src/goxlr/package";
import type { ObsSocket } from "../../src/obs/client";
import { createObsContext } from "../../src/obs/instances";
import type { ConnectionState } from "../../src/shared/connection/keyedConnections";
import { steadyConnectionMs } from "../../src/shared/connection/retryPolicy";
import { createSpeakerBotPackage } from "../../src/speakerbot/package";
import { streamlabsSocketUrl } from "../../src/streamlabs/endpoints";
import { createStreamlabsPackage } from "../../src/streamlabs/package";
import type { StreamlabsSocket } from "../../src/streamlabs/socket";
import { createTwitchChat } from "../../src/twitch/chat";
import { createEventSub } from "../../src/twitch/eventSub";
import type { HelixClient } from "../../src/twitch/helixClient";
import { createVTubeStudioPackage } from "../../src/vtube-studio/package";
import { createWebsocketContext } from "../../src/websocket/context";

// The connection rules every socket-based package keeps, run against each package's own context
// with in-memory sockets and the timers' clock driven by the test: an attempt the peer never
// answers fails at its limit, a refused URL says why, a replaced connection's late events change
// nothing, and a failed attempt or a drop is retried as the package's rule says.

/** The peer's end of one connection the package opened. */
interface PeerEnd {
  /** The peer completes the service's handshake. */
  answer(): void;
  /** The peer closes the connection. */
  drop(): void;
  closed(): boolean;
}

const refusedUrl = "refused:";

class FakeSocket extends EventTarget {
  readyState = 0;
  binaryType = "blob";
  sent: string[] = [];
  send(text: string) {
    this.sent.push(text);
  }
  close() {
    if (this.readyState === 3) return;
    this.readyState = 3;
    this.dispatchEvent(Object.assign(new Event("close"), { reason: "" }));
  }
  open() {
    this.readyState = 1;
    this.dispatchEvent(new Event("open"));
  }
  message(data: unknown) {
    this.dispatchEvent(Object.assign(new Event("message"), { data }));
  }
}

/** The peer's end of a page socket: what the package opened it to, and a message from the peer. */
interface SocketEnd extends PeerEnd {
  url: string;
  say(text: string): void;
}

/** Opens in-memory page sockets; `handshake` is what the service's peer says once open. */
function socketPeer(handshake: (socket: FakeSocket) => void = () => undefined) {
  const ends: SocketEnd[] = [];
  const open = (url: string): WebSocket => {
    if (url.startsWith(refusedUrl)) throw new SyntaxError("The URL's scheme must be either 'ws' or 'wss'");
    const socket = new FakeSocket();
    ends.push({
      url,
      answer: () => {
        socket.open();
        handshake(socket);
      },
      drop: () => socket.close(),
      closed: () => socket.readyState === 3,
      say: (text) => socket.message(text),
    });
    return socket as unknown as WebSocket;
  };
  return { ends, open };
}

/** In-memory OBS clients: the attempt waits on `connect`, a drop is the library's ConnectionClosed. */
function obsPeer() {
  const ends: PeerEnd[] = [];
  const createClient = (): ObsSocket => {
    let settle: { resolve(): void; reject(error: Error): void } | undefined;
    const handlers = new Map<string, ((data: never) => void)[]>();
    let closed = false;
    const emit = (event: string, data: unknown) => (handlers.get(event) ?? []).forEach((handler) => handler(data as never));
    const client: ObsSocket = {
      connect: (url) => {
        if (url.startsWith(refusedUrl)) return Promise.reject(new Error("The URL was refused: bad scheme"));
        return new Promise<void>((resolve, reject) => (settle = { resolve, reject }));
      },
      disconnect: () => {
        if (!closed) {
          closed = true;
          settle?.reject(new Error("closed"));
          emit("ConnectionClosed", new Error("closed"));
        }
        return Promise.resolve();
      },
      on: (event, handler) => handlers.set(event, [...(handlers.get(event) ?? []), handler]),
      off: () => undefined,
      announceOpened: () => undefined,
      call: () => Promise.resolve({}),
      callBatch: () => Promise.resolve([]),
      reidentify: () => Promise.resolve(),
    };
    ends.push({
      answer: () => settle?.resolve(),
      drop: () => {
        closed = true;
        emit("ConnectionClosed", new Error("dropped"));
      },
      closed: () => closed,
    });
    return client;
  };
  return { ends, createClient };
}

/**
 * In-memory socket.io clients: the attempt waits on "connect"; a drop is the server ending the
 * session. `lose` is a drop the library comes back from by itself.
 */
function socketIoPeer() {
  const ends: (PeerEnd & { lose(): void })[] = [];
  const createSocket = (): StreamlabsSocket => {
    const handlers = new Map<string, ((data?: unknown) => void)[]>();
    let closed = false;
    const emit = (event: string, data?: unknown) => (handlers.get(event) ?? []).forEach((handler) => handler(data));
    const socket = {
      on: (event: string, handler: (data?: unknown) => void) => {
        handlers.set(event, [...(handlers.get(event) ?? []), handler]);
        return socket;
      },
      open: () => socket,
      close: () => {
        closed = true;
        return socket;
      },
      removeAllListeners: () => {
        handlers.clear();
        return socket;
      },
    };
    ends.push({
      answer: () => emit("connect"),
      drop: () => emit("disconnect", "io server disconnect"),
      lose: () => emit("disconnect", "transport close"),
      closed: () => closed,
    });
    return socket as unknown as StreamlabsSocket;
  };
  return { ends, createSocket };
}

interface Started {
  ends: PeerEnd[];
  connect(url: string): void;
  /** Replaces the connection; connect by default, where a connect replaces an attempt under way. */
  reconnect?(url: string): void;
  state(url: string): { type: ConnectionState<unknown>["type"]; reason?: string } | undefined;
}

interface PackageRow {
  name: string;
  limitMs: number;
  start(): Started;
  /** Delays before the next attempt after a failed one, and after each drop in turn (undefined: none). */
  afterFailure: number | undefined;
  afterDrops: (number | undefined)[];
}

const url = "ws://127.0.0.1:7";
const tenSeconds = 10_000;

/** VTube Studio answers the client's API state request: the session is already authenticated. */
const vtubeStudioHello = (socket: FakeSocket) => {
  const request = JSON.parse(socket.sent.at(-1)!) as { requestID: string };
  socket.message(
    JSON.stringify({
      apiName: "VTubeStudioPublicAPI",
      apiVersion: "1.0",
      timestamp: 0,
      requestID: request.requestID,
      messageType: "APIStateResponse",
      data: { active: true, vTubeStudioVersion: "1.28.0", currentSessionAuthenticated: true },
    }),
  );
};

/** The Streamlabs package on in-memory sockets; the row's URL stands in for the socket API's. */
function startStreamlabs(limitMs: number) {
  const peer = socketIoPeer();
  const pkg = createStreamlabsPackage(new Core(), { reconnectionAttempts: 10, attemptLimit: limitMs, createSocket: peer.createSocket });
  return {
    ends: peer.ends,
    connect: (target: string) => {
      setTestEndpoints({ [streamlabsSocketUrl]: target });
      pkg.ctx.auth.setToken(Some("token"));
    },
    state: () => pkg.ctx.auth.state(),
  };
}

const discordHello = (socket: FakeSocket) => {
  socket.message(JSON.stringify({ op: 10, d: { heartbeat_interval: 41_250 } }));
  socket.message(JSON.stringify({ op: 11 }));
};

const chatWelcome = (socket: FakeSocket) => socket.message(":tmi.twitch.tv 001 me :-\r\n:tmi.twitch.tv 376 me :-\r\n");

const eventSubWelcome = (socket: FakeSocket) =>
  socket.message(
    JSON.stringify({ metadata: { message_type: "session_welcome" }, payload: { session: { id: "s", keepalive_timeout_seconds: 600 } } }),
  );

const twitchCredential: Credential = {
  provider: "twitch",
  id: "7",
  displayName: "Me",
  token: { access_token: "token", expires_in: 3600, token_type: "bearer", issuedAt: 0 },
};

const twitchAccount = { data: { id: "7", login: "me", display_name: "Me" }, credential: twitchCredential };

/**
 * A Twitch connection of one account, whose connect waits on an attempt under way instead of
 * replacing it: a replacement is a disconnect and a new connect. The row's URL stands for the
 * chat or EventSub URL the account uses, refused or not.
 */
function twitchStarted(
  handshake: (socket: FakeSocket) => void,
  make: (open: (url: string) => WebSocket) => { connect(): void; disconnect(): void; state(): ReturnType<Started["state"]> },
): Started {
  const peer = socketPeer(handshake);
  let target = "";
  const account = make((serviceUrl) => peer.open(target.startsWith(refusedUrl) ? refusedUrl : serviceUrl));
  const connect = (url: string) => {
    target = url;
    account.connect();
  };
  return {
    ends: peer.ends,
    connect,
    reconnect(url) {
      account.disconnect();
      connect(url);
    },
    state: () => account.state(),
  };
}

const rows: PackageRow[] = [
  {
    name: "Websocket",
    limitMs: tenSeconds,
    start() {
      const peer = socketPeer();
      const ctx = createWebsocketContext(() => undefined, { openSocket: peer.open });
      return { ends: peer.ends, connect: (target) => ctx.addWebsocket(target), state: (target) => ctx.websockets.get(target) };
    },
    afterFailure: undefined,
    afterDrops: [0, undefined],
  },
  ...(
    [
      ["GoXLR", createGoXLRPackage],
      ["SpeakerBot", createSpeakerBotPackage],
    ] as const
  ).map(([name, create]): PackageRow => ({
    name,
    limitMs: tenSeconds,
    start() {
      const peer = socketPeer();
      const { ctx } = create(peer.open);
      return { ends: peer.ends, connect: (target) => ctx.setUrl(Some(target)), state: () => ctx.state() };
    },
    afterFailure: undefined,
    afterDrops: [undefined],
  })),
  {
    name: "Discord gateway",
    limitMs: 300,
    start() {
      const peer = socketPeer(discordHello);
      // The gateway URL is the service's; the row's URL stands for the bot, refused or not.
      const gateways = createGatewayConnections(
        () => "token",
        (gatewayUrl) => peer.open(bot.startsWith(refusedUrl) ? refusedUrl : gatewayUrl),
        300,
      );
      let bot = "";
      return {
        ends: peer.ends,
        connect: (target) => {
          bot = target;
          void gateways.connect(target);
        },
        state: (target) => gateways.states.get(target),
      };
    },
    afterFailure: undefined,
    afterDrops: [undefined],
  },
  {
    name: "OBS",
    limitMs: 300,
    start() {
      const peer = obsPeer();
      const ctx = createObsContext({ storage: localStorage, createClient: peer.createClient, attemptLimit: 300 });
      return { ends: peer.ends, connect: (target) => void ctx.addInstance(target), state: (target) => ctx.instances.get(target) };
    },
    afterFailure: tenSeconds,
    afterDrops: [tenSeconds, tenSeconds],
  },
  {
    name: "VTube Studio",
    limitMs: 300,
    start() {
      const peer = socketPeer(vtubeStudioHello);
      const { ctx } = createVTubeStudioPackage(peer.open, 300);
      return { ends: peer.ends, connect: (target) => ctx.addInstance(target), state: (target) => ctx.instances.get(target) };
    },
    afterFailure: undefined,
    afterDrops: [5_000, 5_000],
  },
  {
    name: "Streamlabs",
    limitMs: 300,
    start: () => startStreamlabs(300),
    afterFailure: undefined,
    afterDrops: [undefined],
  },
  {
    name: "Twitch chat",
    limitMs: tenSeconds,
    start: () =>
      twitchStarted(chatWelcome, (openSocket) => {
        const chat = createTwitchChat({
          core: { getCredential: () => Promise.resolve(twitchCredential) },
          refresh: () => Promise.resolve(twitchCredential),
          openSocket,
        });
        return {
          connect: () => void chat.connectClient(twitchAccount).catch(() => undefined),
          disconnect: () => void chat.disconnectClient(twitchAccount),
          state: () => chat.connection(twitchAccount.data.id),
        };
      }),
    // A growing wait after failures in a row and after sessions that drop at once.
    afterFailure: 1_000,
    afterDrops: [1_000, 1_500, 2_250],
  },
  {
    name: "Twitch EventSub",
    limitMs: tenSeconds,
    start: () =>
      twitchStarted(eventSubWelcome, (openSocket) => {
        const helixClient: HelixClient = { call: () => Promise.resolve(undefined) };
        const eventSub = createEventSub({
          core: { getCredential: () => Promise.resolve(twitchCredential) },
          helixClient,
          setFlags: () => undefined,
          openSocket,
        });
        const id = twitchAccount.data.id;
        return {
          connect: () => void eventSub.connectSocket(id).catch(() => undefined),
          disconnect: () => eventSub.disconnectSocket(id),
          state: () => {
            const { state, reason } = eventSub.status(id);
            return { type: state, reason };
          },
        };
      }),
    // Only a session that was welcomed is replaced, with a growing wait while sessions drop at once.
    afterFailure: undefined,
    afterDrops: [1_000, 1_500, 2_250],
  },
];

/** Lets promise callbacks and the piece's immediate work run without moving the clock on. */
const settle = () => vi.advanceTimersByTimeAsync(0);

/** Whether a new attempt opens `delay` ms after the last one ended, and not before. */
async function expectRetry(started: Started, delay: number | undefined): Promise<void> {
  const before = started.ends.length;
  if (delay === 0) {
    await settle();
    expect(started.ends.length).toBe(before + 1);
    return;
  }
  if (delay === undefined) {
    await vi.advanceTimersByTimeAsync(60_000);
    expect(started.ends.length).toBe(before);
    return;
  }
  await vi.advanceTimersByTimeAsync(delay - 1);
  expect(started.ends.length).toBe(before);
  await vi.advanceTimersByTimeAsync(1);
  expect(started.ends.length).toBe(before + 1);
}

beforeEach(() => {
  vi.useFakeTimers();
  localStorage.clear();
  vi.spyOn(console, "log").mockImplementation(() => undefined);
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
});

afterEach(() => {
  setTestEndpoints(undefined);
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe.each(rows)("$name's connection", (row) => {
  it("fails an attempt the peer never answers at its limit, closes it, and retries as its rule says", async () => {
    const started = row.start();
    started.connect(url);
    await settle();
    expect(started.state(url)?.type).toBe("connecting");
    await vi.advanceTimersByTimeAsync(row.limitMs - 1);
    expect(started.state(url)?.type).toBe("connecting");
    await vi.advanceTimersByTimeAsync(1);
    expect(started.state(url)).toEqual({ type: "disconnected", reason: `No answer within ${row.limitMs / 1000} s` });
    expect(started.ends[0].closed()).toBe(true);
    await expectRetry(started, row.afterFailure);
  });

  it("shows a refused URL as disconnected with the shared wording", async () => {
    const started = row.start();
    started.connect(`${refusedUrl}//x`);
    await settle();
    const state = started.state(`${refusedUrl}//x`);
    expect(state?.type).toBe("disconnected");
    expect(state?.type === "disconnected" && state.reason).toMatch(/^The URL was refused: ./);
  });

  it("lets a replaced connection's late events change nothing", async () => {
    const started = row.start();
    started.connect(url);
    await settle();
    (started.reconnect ?? started.connect)(url);
    await settle();
    const [replaced, current] = started.ends;
    expect(replaced.closed()).toBe(true);
    current.answer();
    await settle();
    expect(started.state(url)?.type).toBe("connected");
    replaced.answer();
    replaced.drop();
    await settle();
    expect(started.state(url)?.type).toBe("connected");
    await expectRetry(started, undefined);
  });

  it("retries drops as its rule says", async () => {
    const started = row.start();
    started.connect(url);
    await settle();
    for (const delay of row.afterDrops) {
      const end = started.ends.at(-1)!;
      end.answer();
      await settle();
      expect(started.state(url)?.type).toBe("connected");
      end.drop();
      expect(started.state(url)?.type).toBe("disconnected");
      await expectRetry(started, delay);
    }
  });
});

describe("a connection whose client library comes back by itself (Streamlabs)", () => {
  it("shows connecting while the library reconnects, and fails at the limit when it does not get back", async () => {
    const started = startStreamlabs(300);
    started.connect(url);
    await settle();
    const [end] = started.ends;
    end.answer();
    await settle();
    end.lose();
    expect(started.state()).toMatchObject({ type: "connecting", socket: expect.anything() });
    end.answer();
    expect(started.state().type).toBe("connected");
    end.lose();
    await vi.advanceTimersByTimeAsync(299);
    expect(started.state().type).toBe("connecting");
    await vi.advanceTimersByTimeAsync(1);
    expect(started.state()).toEqual({ type: "disconnected", reason: "No answer within 0.3 s" });
    expect(end.closed()).toBe(true);
    expect(started.ends).toHaveLength(1);
  });
});

describe.each(rows.filter((row) => row.name.startsWith("Twitch")))("$name's wait after a session that drops", (row) => {
  it.each([
    ["just short of the steady time grows on", steadyConnectionMs - 1, 1_500],
    ["after holding for the steady time is the first one again", steadyConnectionMs, 1_000],
  ])("%s", async (_, heldMs, wait) => {
    const started = row.start();
    started.connect(url);
    await settle();
    // The first session drops at once: its retry comes after the first wait.
    started.ends[0].answer();
    await settle();
    started.ends[0].drop();
    await expectRetry(started, 1_000);
    const second = started.ends[1];
    second.answer();
    await settle();
    await vi.advanceTimersByTimeAsync(heldMs);
    expect(started.state(url)?.type).toBe("connected");
    second.drop();
    await expectRetry(started, wait);
  });
});

const reconnectMessage = (to: string) =>
  JSON.stringify({ metadata: { message_type: "session_reconnect" }, payload: { session: { reconnect_url: to } } });

describe("an EventSub handover (session_reconnect) that is never welcomed", () => {
  const handoverUrl = "wss://eventsub.wss.twitch.tv/ws?reconnect=s";

  /** A welcomed session whose socket has asked to move to `handoverUrl`; the handover socket is open, not yet welcomed. */
  async function handingOver() {
    const peer = socketPeer(eventSubWelcome);
    const eventSub = createEventSub({
      core: { getCredential: () => Promise.resolve(twitchCredential) },
      helixClient: { call: () => Promise.resolve(undefined) },
      setFlags: () => undefined,
      openSocket: peer.open,
    });
    const id = twitchAccount.data.id;
    void eventSub.connectSocket(id);
    await settle();
    const [old] = peer.ends;
    old.answer();
    await settle();
    old.say(reconnectMessage(handoverUrl));
    const handover = peer.ends[1];
    expect(handover.url).toBe(handoverUrl);
    return { ends: peer.ends, old, handover, status: () => eventSub.status(id), socket: () => eventSub.sockets.get(id) };
  }

  it("while the old socket runs on, is closed at the limit; the session stays and a later handover is followed", async () => {
    const session = await handingOver();
    const live = session.socket();
    await vi.advanceTimersByTimeAsync(tenSeconds - 1);
    expect(session.handover.closed()).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(session.handover.closed()).toBe(true);
    expect(session.status()).toEqual({ state: "connected" });
    expect(session.socket()).toBe(live);
    session.old.say(reconnectMessage(handoverUrl));
    expect(session.ends).toHaveLength(3);
    session.ends[2].answer();
    await settle();
    expect(session.old.closed()).toBe(true);
    expect(session.status()).toEqual({ state: "connected" });
  });

  it.each([
    ["at once", 0],
    ["just before the limit", tenSeconds - 1],
  ])("after the old socket closed %s, fails at the limit and is replaced as after a drop", async (_, closeAfterMs) => {
    const session = await handingOver();
    await vi.advanceTimersByTimeAsync(closeAfterMs);
    session.old.drop();
    // No socket: the session shows as connecting, never as connected without one.
    expect(session.socket()).toBeUndefined();
    expect(session.status()).toEqual({ state: "connecting" });
    await vi.advanceTimersByTimeAsync(tenSeconds - closeAfterMs - 1);
    expect(session.handover.closed()).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(session.handover.closed()).toBe(true);
    expect(session.status()).toEqual({ state: "disconnected", reason: "No answer within 10 s" });
    await vi.advanceTimersByTimeAsync(999);
    expect(session.ends).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(1);
    // A new session, subscribed afresh, on Twitch's own URL.
    expect(session.ends).toHaveLength(3);
    expect(session.ends[2].url).not.toBe(handoverUrl);
    session.ends[2].answer();
    await settle();
    expect(session.status()).toEqual({ state: "connected" });
  });

  it("after the old socket closed, becomes the session when welcomed within the limit", async () => {
    const session = await handingOver();
    session.old.drop();
    await vi.advanceTimersByTimeAsync(tenSeconds - 1);
    session.handover.answer();
    await settle();
    expect(session.status()).toEqual({ state: "connected" });
    expect(session.socket()).toBeDefined();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(session.handover.closed()).toBe(false);
    expect(session.ends).toHaveLength(2);
  });
});

describe("Twitch chat's Disconnect while a retry waits", () => {
  const refusal = (socket: FakeSocket) => {
    socket.message(":tmi.twitch.tv NOTICE * :Login authentication failed\r\n");
    socket.close();
  };

  /** A chat whose peer refuses every login; each attempt's end is the peer's. */
  function refusedChat() {
    const peer = socketPeer(refusal);
    const chat = createTwitchChat({
      core: { getCredential: () => Promise.resolve(twitchCredential) },
      refresh: () => Promise.resolve(twitchCredential),
      openSocket: peer.open,
    });
    const id = twitchAccount.data.id;
    return { ends: peer.ends, chat, retrying: () => chat.retrying(id), state: () => chat.connection(id) };
  }

  it.each([
    ["the first wait", 1, 0],
    ["a later, longer wait, part-way through", 3, 1_000],
  ])("during %s stops the retries until the next connect", async (_, refusals, waitedMs) => {
    const { ends, chat, retrying, state } = refusedChat();
    expect(retrying()).toBe(false);
    const connecting = chat.connectClient(twitchAccount).catch((error: Error) => error.message);
    await settle();
    for (let i = 0; i < refusals; i++) {
      ends[i].answer();
      await settle();
      expect(retrying()).toBe(true);
      // The wait before the next attempt: 1, 1.5, 2.25 s.
      if (i < refusals - 1) await vi.advanceTimersByTimeAsync(1_000 * 1.5 ** i);
    }
    expect(ends).toHaveLength(refusals);
    await vi.advanceTimersByTimeAsync(waitedMs);
    await chat.disconnectClient(twitchAccount);
    expect(retrying()).toBe(false);
    expect(state().type).toBe("disconnected");
    await vi.advanceTimersByTimeAsync(10 * 60_000);
    expect(ends).toHaveLength(refusals);
    expect(await connecting).toMatch(/disconnected|Login authentication failed/);

    // Connecting again starts the retries anew.
    void chat.connectClient(twitchAccount).catch(() => undefined);
    await settle();
    expect(ends).toHaveLength(refusals + 1);
    ends[refusals].answer();
    await settle();
    expect(retrying()).toBe(true);
    await vi.advanceTimersByTimeAsync(1_000);
    expect(ends).toHaveLength(refusals + 2);
    await chat.disconnectClient(twitchAccount);
  });
});
