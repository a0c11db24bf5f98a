// The package's state: the socket token and its connection, the OAuth token and the user it
// belongs to, and the sign-in that obtains that token.
import { batch, createEffect, createSignal, onCleanup, untrack, type Accessor } from "solid-js";
import { type Core, type Option, persistedSetting, Some } from "@kestrolune/engine";
import { readSocketEvent, type PackageEvent } from "./events";
import { oauthTokenSchema, socketTokenSchema, tokenKey, userTokenKey, type StoredOAuthToken, type StreamlabsUser } from "./records";
import { defaultSocketOptions, openStreamlabsSocket, type SocketOptions, type SocketState } from "./socket";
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
  /** Signs in through the web service in the system browser and stores the token it hands back. */
  signIn(): Promise<void>;
  /** Stops waiting for the running sign-in: a token it brings later is dropped. */
  cancelSignIn(): void;
}

export interface StreamlabsContext {
  core: Core;
  auth: StreamlabsAuth;
}

/** `emit` hands a checked socket event to the package's event nodes. */
export function createStreamlabsContext(
  core: Core,
  emit: (event: PackageEvent) => void,
  socketOptions: SocketOptions = defaultSocketOptions,
): StreamlabsContext {
  const [token, persistToken] = persistedSetting(tokenKey, socketTokenSchema);
  const [userToken, persistUserToken] = persistedSetting(userTokenKey, oauthTokenSchema);
  const [state, setState] = createSignal<SocketState>({ type: "disconnected" });
  // Bumped by every setToken: the token's signal ignores an equal value, and a submit of the
  // same token after a refusal must connect again.
  const [attempt, setAttempt] = createSignal(0);
  const [user, setUser] = createSignal<StreamlabsUser | undefined>();
  const [signingIn, setSigningIn] = createSignal(false);
  let signInRun = 0;

  createEffect(() => {
    attempt();
    const current = token();
    untrack(() => {
      if (current.isNone()) {
        setState({ type: "disconnected" });
        return;
      }
      const close = openStreamlabsSocket(
        current.value,
        {
          state: setState,
          event: (value) => {
            const event = readSocketEvent(value);
            if (event) emit(event);
          },
        },
        socketOptions,
      );
      onCleanup(() => {
        close();
        setState({ type: "disconnected" });
      });
    });
  });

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
    setToken: (next) =>
      batch(() => {
        persistToken(next);
        setAttempt((n) => n + 1);
      }),
    userToken,
    setUserToken: (next) => void persistUserToken(next),
    user,
    signingIn,
    async signIn() {
      if (core.oauth === undefined) throw new Error("Sign-in is not available");
      const run = ++signInRun;
      setSigningIn(true);
      try {
        const answer = oauthTokenSchema.safeParse(await core.oauth.authorize("streamlabs"));
        if (run !== signInRun) return;
        if (answer.success) persistUserToken(Some(answer.data));
        else console.warn("Streamlabs sign-in: the answer holds no access token");
      } finally {
        if (run === signInRun) setSigningIn(false);
      }
    },
    cancelSignIn() {
      signInRun++;
      setSigningIn(false);
    },
  };

  return { core, auth };
}
