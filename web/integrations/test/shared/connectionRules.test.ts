import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { Core, Some, type Credential } from "@kestrolune/engine";
import { setTestEndpoints } from "@kestrolune/bridge";
import { createGatewayConnections } from "../../src/discord/gatewaySocket";
import { createGoXLRPackage } from "../../src/goxlr/package";
import type { ObsSocket } from "../../src/obs/client";
import { createObsContext } from "../../src/obs/instances";
import type { ConnectionState } from "../../src/shared/connection/keyedConnections";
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

/** Opens in-memory page sockets; `handshake` is what the service's peer says once open. */
function socketPeer(handshake: (socket: FakeSocket) => void = () => undefined) {
  const ends: PeerEnd[] = [];
  const open = (url: string): WebSocket => {
    if (url.startsWith(refusedUrl)) throw new SyntaxError("The URL's scheme must be either 'ws' or 'wss'");
    const socket = new FakeSocket();
    ends.push({
      answer: () => {
        socket.open();
        handshake(socket);
      },
      drop: () => socket.close(),
      closed: () => socket.readyState === 3,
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
    // A growing wait after failures in a row, the first one again after each good session.
    afterFailure: 1_000,
    afterDrops: [1_000, 1_000],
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
    // Only a session that was welcomed is replaced.
    afterFailure: undefined,
    afterDrops: [1_000, 1_000],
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
