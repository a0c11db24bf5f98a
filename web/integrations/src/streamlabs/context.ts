// The package's state: the socket token and its connection, the OAuth token and the user it
// belongs to, and the sign-in that obtains that token.
import { createEffect, createMemo, createSignal, onCleanup, type Accessor } from "solid-js";
import { type Core, type Option, persistedSetting, Some, WebServiceUnreachable } from "@kestrolune/engine";
import { serviceUrl } from "@kestrolune/bridge";
import { createKeyedConnections } from "../shared/connection/keyedConnections";
import { unreachableWebService } from "../shared/webServiceProbe";
import { streamlabsSocketUrl } from "./endpoints";
import { readSocketEvent, type PackageEvent } from "./events";
import { oauthTokenSchema, socketTokenSchema, tokenKey, userTokenKey, type StoredOAuthToken, type StreamlabsUser } from "./records";
import {
  closeStreamlabsSocket,
  defaultSocketOptions,
  openStreamlabsSocket,
  type SocketOptions,
  type SocketState,
  type StreamlabsSocket,
} from "./socket";
import { fetchStreamlabsUser } from "./user";

export interface StreamlabsAuth {
  state: Accessor<SocketState>;
  token: Accessor<Option<string>>;
  /** Stores the socket token and connects with it, also when it equals the stored one. */
  setToken(token: Option<string>): void;
  userToken: Accessor<Option<StoredOAuthToken>>;
  setUserToken(token: Option<StoredOAuthToken>): void;
  /** The signed-in user once fetched; undefined before, or when the fetch failed. */
  user: Accessor<StreamlabsUser | undefined>;
  signingIn: Accessor<boolean>;
  /** Why the last sign-in ended without a token: the web service could not be reached. */
  signInFailure: Accessor<WebServiceUnreachable | undefined>;
  /**
   * Signs in through the web service in the system browser and stores the token it hands back;
   * ends at once, with `signInFailure` set, when the web service cannot be reached.
   */
  signIn(): Promise<void>;
  /** Ends the running sign-in and the host's wait for its token; a token it still brings is dropped. */
  cancelSignIn(): void;
}

export interface StreamlabsContext {
  core: Core;
  auth: StreamlabsAuth;
}

/** `emit` hands a checked socket event to the package's event nodes. */
const socketKey = "socket";

export function createStreamlabsContext(
  core: Core,
  emit: (event: PackageEvent) => void,
  socketOptions: SocketOptions = defaultSocketOptions,
): StreamlabsContext {
  const [token, persistToken] = persistedSetting(tokenKey, socketTokenSchema);
  const [userToken, persistUserToken] = persistedSetting(userTokenKey, oauthTokenSchema);
  const [user, setUser] = createSignal<StreamlabsUser | undefined>();
  const [signingIn, setSigningIn] = createSignal(false);
  const [signInFailure, setSignInFailure] = createSignal<WebServiceUnreachable>();
  let signInRun = 0;
  /** Ends the running sign-in's wait for the browser, and the host's listener for it. */
  let endSignIn: AbortController | undefined;
  onCleanup(() => endSignIn?.abort());

  // The package's one socket, under one key; the library reconnects a drop by itself, so the
  // connection retries nothing of its own.
  const connections = createKeyedConnections<typeof socketKey, StreamlabsSocket>({
    open: (_key, attempt) =>
      openStreamlabsSocket(
        serviceUrl(streamlabsSocketUrl),
        token().unwrapOr(""),
        attempt,
        (value) => {
          const event = readSocketEvent(value);
          if (event) emit(event);
        },
        socketOptions,
      ),
    close: closeStreamlabsSocket,
    limitMs: socketOptions.attemptLimit,
  });
  const state = createMemo((): SocketState => {
    const current = connections.state(socketKey);
    return current.type === "disconnected" ? current : { type: current.type, socket: current.ws };
  });
  /** Connects with the stored token, replacing any socket; no token, no socket. */
  const follow = (current: Option<string>) => {
    if (current.isSome()) void connections.connect(socketKey);
    else connections.disconnect(socketKey);
  };
  follow(token());

  createEffect(() => {
    const current = userToken();
    setUser(undefined);
    if (current.isNone()) return;
    let own = true;
    onCleanup(() => (own = false));
    fetchStreamlabsUser(core, current.value.access_token).then(
      (found) => own && setUser(found),
      (error: unknown) => console.warn("Streamlabs user:", error instanceof Error ? error.message : error),
    );
  });

  const auth: StreamlabsAuth = {
    state,
    token,
    // Also for a token equal to the stored one: a submit after a refusal connects again.
    setToken: (next) => follow(persistToken(next)),
    userToken,
    setUserToken: (next) => void persistUserToken(next),
    user,
    signingIn,
    signInFailure,
    async signIn() {
      if (core.oauth === undefined) throw new Error("Sign-in is not available");
      const run = ++signInRun;
      endSignIn?.abort();
      const end = (endSignIn = new AbortController());
      setSigningIn(true);
      setSignInFailure(undefined);
      // The sign-in page is the web service's own: when the service gives no reply, no token
      // will ever come back, so that ends the sign-in. Otherwise only the sign-in does.
      const unreachable = unreachableWebService(core.api).then((failure) => failure ?? new Promise<never>(() => undefined));
      try {
        const outcome = await Promise.race([core.oauth.authorize("streamlabs", end.signal), unreachable]).catch((error: unknown) => {
          // A sign-in cancelled or replaced was ended by its abort.
          if (run === signInRun) throw error;
        });
        if (run !== signInRun) return;
        if (outcome instanceof WebServiceUnreachable) {
          end.abort();
          setSignInFailure(outcome);
          return;
        }
        const answer = oauthTokenSchema.safeParse(outcome);
        if (answer.success) persistUserToken(Some(answer.data));
        else console.warn("Streamlabs sign-in: the answer holds no access token");
      } finally {
        if (run === signInRun) setSigningIn(false);
      }
    },
    cancelSignIn() {
      signInRun++;
      endSignIn?.abort();
      setSigningIn(false);
    },
  };

  return { core, auth };
}
