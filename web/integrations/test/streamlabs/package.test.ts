import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createServer } from "node:net";
import { Core, createApiClient, None, Package, Some, types, WebServiceUnreachable, type OAuthToken } from "@kestrolune/engine";
import { setTestEndpoints } from "@kestrolune/bridge";
import { createStreamlabsPackage, type StreamlabsContext } from "../../src/streamlabs";
import { gaveUpReason, serverClosedReason } from "../../src/streamlabs/socket";
import { startStreamlabs, streamlabsEndpoints, type StreamlabsStandin } from "../../../../e2e/standins/streamlabs";
import { startWebService } from "../../../../e2e/standins/webService";
import { nodeGraph } from "../shared/runNodes";
import { driveTimers, untilTrue } from "../shared/drivenClock";

// The package on the real socket.io 2 client against a real socket.io 2 server standing in for
// Streamlabs, and its REST user route.

// The client library takes the page's WebSocket when it loads; happy-dom's does not reach a
// server, so the Node client stands in for the page's here. It keeps every socket the library
// opens, so a test sees a reconnect the moment the library starts it.
const opened = await vi.hoisted(async () => {
  const { WebSocket } = await import("ws");
  const sockets: InstanceType<typeof WebSocket>[] = [];
  class CountedWebSocket extends WebSocket {
    constructor(...args: ConstructorParameters<typeof WebSocket>) {
      super(...args);
      sockets.push(this);
    }
  }
  vi.stubGlobal("WebSocket", CountedWebSocket);
  return sockets;
});
let streamlabs: StreamlabsStandin;
const packages: Package<StreamlabsContext>[] = [];

beforeEach(async () => {
  streamlabs = await startStreamlabs();
  streamlabs.socketTokens.add("good-token");
  streamlabs.users.set("oauth-access", "Streamer Sam");
  setTestEndpoints(streamlabsEndpoints(streamlabs));
  localStorage.clear();
  opened.length = 0;
});
afterEach(async () => {
  for (const pkg of packages.splice(0)) pkg.ctx.auth.setToken(None);
  await streamlabs.close();
  setTestEndpoints(undefined);
  vi.useRealTimers();
  vi.restoreAllMocks();
});

/** The longest first wait of the library's reconnect: 1 s, give or take half. */
const firstReconnectMs = 1_500;
/** Longer than any wait of the library's reconnects (at most 5 s) and of the connection's limit (10 s). */
const longAfter = 60_000;
vi.setConfig({ testTimeout: 30_000 });

function start(
  items: Record<string, string> = {},
  authorize?: (provider: string, signal?: AbortSignal) => Promise<OAuthToken>,
  reconnectionAttempts = 10,
  attemptLimit?: number,
) {
  for (const [key, value] of Object.entries(items)) localStorage.setItem(key, value);
  const core = new Core({
    fetch: globalThis.fetch,
    oauth: { authorize: authorize ?? (() => new Promise(() => undefined)), refresh: () => Promise.reject(new Error("no refresh")) },
  });
  const pkg = core.registerPackage((c) => createStreamlabsPackage(c, { reconnectionAttempts, attemptLimit }));
  packages.push(pkg);
  return { core, pkg, auth: pkg.ctx.auth };
}

const stateOf = (pkg: Package<StreamlabsContext>) => pkg.ctx.auth.state().type;

describe("the socket", () => {
  it("connects with the stored token and runs the event nodes with the alerts' fields", async () => {
    const { core, pkg } = start({ streamlabsToken: JSON.stringify("good-token") });
    const received: unknown[][] = [];
    const sink = core.registerPackage(() =>
      new Package({ name: "Sink" }).createSchema({
        name: "Take",
        type: "exec",
        createIO: ({ io }) => ({
          a: io.dataInput({ id: "a", type: types.string }),
          b: io.dataInput({ id: "b", type: types.float }),
          c: io.dataInput({ id: "c", type: types.string }),
          n: io.dataInput({ id: "n", type: types.int }),
        }),
        run: ({ ctx, io }) => void received.push([ctx.getInput(io.a), ctx.getInput(io.b), ctx.getInput(io.c), ctx.getInput(io.n)]),
      }),
    );
    const place = nodeGraph(pkg, core);
    const connect = (node: string, pins: [string, string][]) => {
      const event = place(node);
      const take = event.graph.createNode({ schema: sink.schema("Take")!, position: { x: 0, y: 0 } });
      event.graph.connectPins(event.output("exec")!, take.input("exec")!);
      for (const [output, input] of pins) event.graph.connectPins(event.output(output)!, take.input(input)!);
    };
    connect("Streamlabs Donation", [
      ["name", "a"],
      ["amount", "b"],
      ["message", "c"],
    ]);
    connect("Youtube Membership Gifter", [
      ["name", "a"],
      ["giftMembershipsCount", "n"],
      ["membershipMessageId", "c"],
    ]);
    connect("Youtube Membership Giftee", [
      ["name", "a"],
      ["membershipGiftId", "c"],
    ]);

    expect(stateOf(pkg)).toBe("connecting");
    await untilTrue(() => stateOf(pkg) === "connected");
    expect(streamlabs.handshakes).toEqual(["good-token"]);
    streamlabs.alert({ type: "donation", for: "streamlabs", message: [{ name: "Ann", amount: "12.50" }] });
    streamlabs.alert({ type: "donation", for: "streamlabs", message: [{ name: "Bo", amount: 7, message: "hi" }] });
    streamlabs.alert({
      type: "membershipGift",
      for: "youtube_account",
      message: [{ name: "Ed", giftMembershipsCount: "5", membershipMessageId: "g1" }],
    });
    streamlabs.alert({ type: "membershipGift", for: "youtube_account", message: [{ name: "Fay", youtubeMembershipGiftId: "gift-7" }] });
    await untilTrue(() => received.length === 4);
    expect(received).toEqual([
      ["Ann", 12.5, "", 0],
      ["Bo", 7, "hi", 0],
      ["Ed", 0, "g1", 5],
      ["Fay", 0, "gift-7", 0],
    ]);
  });

  it("a refused token shows the reason and is not retried; submitting it again reconnects", async () => {
    driveTimers();
    const { pkg, auth } = start();
    auth.setToken(Some("wrong-token"));
    await untilTrue(() => stateOf(pkg) === "disconnected");
    expect(auth.state().reason).toBe("Invalid token");
    await vi.advanceTimersByTimeAsync(longAfter);
    expect(opened).toHaveLength(1);
    expect(streamlabs.handshakes).toEqual(["wrong-token"]);
    expect(localStorage.getItem("streamlabsToken")).toBe(JSON.stringify("wrong-token"));

    streamlabs.socketTokens.add("wrong-token");
    auth.setToken(Some("wrong-token"));
    await untilTrue(() => stateOf(pkg) === "connected");
    expect(streamlabs.handshakes).toEqual(["wrong-token", "wrong-token"]);
    expect(auth.state().reason).toBeUndefined();
  });

  it("a dropped connection shows as connecting while the library reconnects; a server disconnect ends it", async () => {
    driveTimers();
    const { pkg, auth } = start({ streamlabsToken: JSON.stringify("good-token") });
    await untilTrue(() => stateOf(pkg) === "connected");
    streamlabs.dropAll();
    await untilTrue(() => stateOf(pkg) === "connecting");
    await vi.advanceTimersByTimeAsync(firstReconnectMs);
    expect(opened).toHaveLength(2);
    await untilTrue(() => stateOf(pkg) === "connected");
    expect(streamlabs.handshakes).toHaveLength(2);

    streamlabs.disconnectAll();
    await untilTrue(() => stateOf(pkg) === "disconnected");
    expect(auth.state().reason).toBe(serverClosedReason);
  });

  it("an unreachable service ends as disconnected once the library gives up", async () => {
    driveTimers();
    const { pkg, auth } = start({}, undefined, 1);
    await streamlabs.close();
    auth.setToken(Some("good-token"));
    expect(stateOf(pkg)).toBe("connecting");
    // The first attempt fails, and the one reconnect it was given too.
    await untilTrue(() => opened[0].readyState === WebSocket.CLOSED);
    await vi.advanceTimersByTimeAsync(firstReconnectMs);
    await untilTrue(() => stateOf(pkg) === "disconnected");
    expect(opened).toHaveLength(2);
    expect(auth.state().reason).toBe(gaveUpReason);
  });

  it("a server that opens the transport and never confirms the connection ends as disconnected at the limit", async () => {
    // An engine.io server that sends its open packet and then nothing: no namespace connect.
    const { WebSocketServer } = await import("ws");
    const mute = new WebSocketServer({ host: "127.0.0.1", port: 0 });
    await new Promise((ok) => mute.once("listening", ok));
    let accepted = 0;
    mute.on("connection", (socket) => {
      accepted++;
      socket.send('0{"sid":"s","upgrades":[],"pingInterval":25000,"pingTimeout":60000}');
    });
    setTestEndpoints({ "https://sockets.streamlabs.com": `http://127.0.0.1:${(mute.address() as { port: number }).port}` });
    try {
      driveTimers();
      const { pkg, auth } = start({}, undefined, 10, 300);
      auth.setToken(Some("good-token"));
      await untilTrue(() => accepted === 1);
      await vi.advanceTimersByTimeAsync(299);
      expect(stateOf(pkg)).toBe("connecting");
      await vi.advanceTimersByTimeAsync(1);
      expect(auth.state()).toEqual({ type: "disconnected", reason: "No answer within 0.3 s" });
      await vi.advanceTimersByTimeAsync(longAfter);
      expect(opened).toHaveLength(1);
      expect(accepted).toBe(1);
    } finally {
      for (const client of mute.clients) client.terminate();
      await new Promise((ok) => mute.close(ok));
    }
  });

  it("Disconnect closes the socket and removes the stored token", async () => {
    const { pkg, auth } = start({ streamlabsToken: JSON.stringify("good-token") });
    await untilTrue(() => stateOf(pkg) === "connected" && streamlabs.connected() === 1);
    auth.setToken(None);
    expect(stateOf(pkg)).toBe("disconnected");
    expect(localStorage.getItem("streamlabsToken")).toBeNull();
    await untilTrue(() => streamlabs.connected() === 0);
  });

  it.each([
    ["not JSON", "good-token"],
    ["not text", "42"],
  ])("a stored token that is %s connects nothing and stays in storage", async (_what, text) => {
    driveTimers();
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const { pkg } = start({ streamlabsToken: text });
    await vi.advanceTimersByTimeAsync(longAfter);
    expect(opened).toHaveLength(0);
    expect(stateOf(pkg)).toBe("disconnected");
    expect(streamlabs.handshakes).toEqual([]);
    expect(localStorage.getItem("streamlabsToken")).toBe(text);
    expect(warn).toHaveBeenCalled();
  });
});

describe("the OAuth user", () => {
  const token = (access: string) => ({ access_token: access, refresh_token: "r", expires_in: 3600, issued_at: 1 });

  it("a stored user token fetches the user once with the token as bearer; a refused token leaves the user unknown", async () => {
    const { auth } = start({ streamlabsUserToken: JSON.stringify(token("oauth-access")) });
    expect(auth.user()).toBeUndefined();
    await untilTrue(() => auth.user() !== undefined);
    expect(auth.user()).toEqual({ display_name: "Streamer Sam" });
    const asked = streamlabs.requests.filter((r) => r.path === "/api/v2.0/user");
    expect(asked).toHaveLength(1);
    expect([asked[0].headers.authorization, asked[0].headers.accept]).toEqual(["Bearer oauth-access", "application/json"]);

    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    auth.setUserToken(Some(token("unknown")));
    expect(auth.user()).toBeUndefined();
    // The refusal has been handled once it is reported.
    await untilTrue(() => warn.mock.calls.length === 1);
    expect(warn).toHaveBeenCalledWith("Streamlabs user:", "Streamlabs answered the user request with status 401");
    expect(streamlabs.requests.filter((r) => r.path === "/api/v2.0/user")).toHaveLength(2);
    expect(auth.user()).toBeUndefined();
    auth.setUserToken(None);
    expect(localStorage.getItem("streamlabsUserToken")).toBeNull();
  });

  it("a sign-in stores the token it brings; one cancelled before it finishes ends the host's wait and stores nothing", async () => {
    const finish: ((token: OAuthToken) => void)[] = [];
    const signals: (AbortSignal | undefined)[] = [];
    const { auth } = start({}, (_, signal) => {
      signals.push(signal);
      return new Promise((resolve) => finish.push(resolve));
    });
    const cancelled = auth.signIn();
    expect(auth.signingIn()).toBe(true);
    auth.cancelSignIn();
    expect(auth.signingIn()).toBe(false);
    expect(signals[0]?.aborted).toBe(true);
    finish[0](token("late"));
    await cancelled;
    expect(auth.userToken().isNone()).toBe(true);

    const signedIn = auth.signIn();
    finish[1](token("oauth-access"));
    await signedIn;
    expect(auth.signingIn()).toBe(false);
    expect(signals[1]?.aborted).toBe(false);
    expect(JSON.parse(localStorage.getItem("streamlabsUserToken")!)).toMatchObject({ access_token: "oauth-access" });
    await untilTrue(() => auth.user()?.display_name === "Streamer Sam");
  });

  it("a sign-in whose web service gives no reply ends at once with that failure; one that answers waits for its token", async () => {
    /** A port on this machine that nothing listens on. */
    const closedPort = await new Promise<number>((resolve) => {
      const server = createServer().listen(0, "127.0.0.1", () => {
        const { port } = server.address() as { port: number };
        server.close(() => resolve(port));
      });
    });
    const service = await startWebService([]);
    try {
      const signIn = (serviceUrl: string) => {
        const finish: ((token: OAuthToken) => void)[] = [];
        const signals: (AbortSignal | undefined)[] = [];
        const api = createApiClient({ apiBase: `${serviceUrl}/api`, serviceUrl, fetch: globalThis.fetch, token: () => null });
        /** Settles once the web service answered or failed. */
        let probed: Promise<unknown> = Promise.resolve();
        const getUser = () => {
          const asked = api.getUser();
          probed = asked.catch(() => undefined);
          return asked;
        };
        const core = new Core({
          fetch: globalThis.fetch,
          oauth: {
            authorize: (_, signal) => {
              signals.push(signal);
              return new Promise((resolve) => finish.push(resolve));
            },
            refresh: () => Promise.reject(new Error("no refresh")),
          },
          api: { ...api, getUser },
        });
        const pkg = core.registerPackage((c) => createStreamlabsPackage(c));
        packages.push(pkg);
        const running = pkg.ctx.auth.signIn();
        return { auth: pkg.ctx.auth, finish, running, probed, signals };
      };

      const unreachable = signIn(`http://127.0.0.1:${closedPort}`);
      await unreachable.running;
      expect(unreachable.auth.signingIn()).toBe(false);
      const failure = unreachable.auth.signInFailure();
      expect(failure).toBeInstanceOf(WebServiceUnreachable);
      expect(failure!.baseUrl).toBe(`http://127.0.0.1:${closedPort}`);
      // The host no longer waits for the browser's callback either.
      expect(unreachable.signals[0]?.aborted).toBe(true);
      // A token that still comes is dropped, as after "Cancel".
      unreachable.finish[0]!(token("late"));
      await Promise.resolve();
      expect(unreachable.auth.userToken().isNone()).toBe(true);

      // The stand-in refuses the probe (no user token): an answer, so the sign-in goes on.
      const reachable = signIn(service.origin);
      await reachable.probed;
      await Promise.resolve();
      expect(service.requests.map((r) => r.path)).toEqual(["/api/user"]);
      expect([reachable.auth.signingIn(), reachable.auth.signInFailure(), reachable.signals[0]?.aborted]).toEqual([true, undefined, false]);
      reachable.finish[0]!(token("oauth-access"));
      await reachable.running;
      expect(reachable.auth.userToken().unwrap().access_token).toBe("oauth-access");
      await untilTrue(() => reachable.auth.user()?.display_name === "Streamer Sam");
    } finally {
      await service.close();
    }
  });
});
