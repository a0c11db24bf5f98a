// The application's web service: the user, credentials and refresh routes below "/api" and the
// sign-in and refresh addresses below "/auth". Each refresh issues a new access token, so tests
// can tell which token a request carried. Requests must carry the signed-in user's token.
import type { Credential } from "@kestrolune/engine";
import { header, sendJson, startHttpStandin, type HttpStandin } from "./http";

export interface WebServiceStandin extends HttpStandin {
  /** The user's sign-in token, for "kl-auth-token". */
  userToken: string;
  credentials: Credential[];
  /** provider:id for every refresh asked, in order. */
  refreshes: string[];
  /** Ids whose refresh is refused with 500. */
  refuseRefresh: Set<string>;
  /** Milliseconds every refresh takes, so that concurrent refreshes overlap. */
  refreshDelayMs: number;
  /** While set, the credentials list is answered only once this settles: a slow service. */
  credentialsHeld: Promise<void> | undefined;
  /**
   * Provider to the OAuth token its sign-in page hands back: "/auth/<provider>/login" sends the
   * browser on to the app's loopback listener (the port in the state) with the token.
   */
  signIns: Map<string, Record<string, unknown>>;
  /** The provider of every sign-in page opened, in order. */
  signInPages: string[];
}

export function makeCredential(provider: string, id: string, displayName: string, accessToken: string): Credential {
  return {
    provider,
    id,
    displayName,
    token: { access_token: accessToken, refresh_token: `refresh-${id}`, expires_in: 14_400, token_type: "bearer", issuedAt: Date.now() },
  };
}

export async function startWebService(credentials: Credential[], userToken = "kl-user-token"): Promise<WebServiceStandin> {
  let issued = 0;
  // Tests change these fields on the returned object while the stand-in runs.
  let state!: WebServiceStandin;
  const standin = await startHttpStandin(async (request, response) => {
    if (request.path.startsWith("/api/") && header(request, "authorization") !== `Bearer ${state.userToken}`) {
      return sendJson(response, 401, { message: "Not signed in" });
    }
    if (request.method === "GET" && request.path === "/api/user")
      return sendJson(response, 200, { id: "user-1", email: "streamer@example.test" });
    if (request.method === "GET" && request.path === "/api/credentials") {
      await state.credentialsHeld;
      return sendJson(response, 200, state.credentials);
    }
    const refresh = /^\/api\/credentials\/([^/]+)\/([^/]+)\/refresh$/.exec(request.path);
    if (request.method === "POST" && refresh) {
      const [, provider, id] = refresh;
      state.refreshes.push(`${provider}:${id}`);
      await new Promise((resolve) => setTimeout(resolve, state.refreshDelayMs));
      const index = state.credentials.findIndex((c) => c.provider === provider && c.id === id);
      if (index < 0 || state.refuseRefresh.has(id)) return sendJson(response, 500, { message: "Refresh failed" });
      const current = state.credentials[index];
      const fresh = {
        ...current,
        token: { ...current.token, access_token: `${provider}-${id}-refreshed-${++issued}`, issuedAt: Date.now() },
      };
      state.credentials[index] = fresh;
      return sendJson(response, 200, fresh);
    }
    const login = /^\/auth\/([^/]+)\/login$/.exec(request.path);
    if (request.method === "GET" && login) {
      state.signInPages.push(login[1]);
      const token = state.signIns.get(login[1]);
      const port = (JSON.parse(Buffer.from(request.query.get("state") ?? "", "base64").toString() || "{}") as { port?: number }).port;
      if (token === undefined || port === undefined) return sendJson(response, 400, { message: "Unknown provider or state" });
      const encoded = encodeURIComponent(Buffer.from(JSON.stringify(token)).toString("base64"));
      response.writeHead(302, { location: `http://127.0.0.1:${port}/?token=${encoded}` });
      response.end();
      return;
    }
    const authRefresh = /^\/auth\/([^/]+)\/refresh$/.exec(request.path);
    if (request.method === "POST" && authRefresh) {
      return sendJson(response, 200, {
        access_token: `${authRefresh[1]}-oauth-${++issued}`,
        refresh_token: "r",
        expires_in: 3600,
        scope: [],
      });
    }
  });
  state = Object.assign(standin, {
    userToken,
    credentials,
    refreshes: [] as string[],
    refuseRefresh: new Set<string>(),
    refreshDelayMs: 0,
    credentialsHeld: undefined,
    signIns: new Map<string, Record<string, unknown>>(),
    signInPages: [] as string[],
  });
  return state;
}

/** The storage item that signs the page in with the stand-in's user. */
export function signedInStorage(service: WebServiceStandin): Record<string, string> {
  return { "kl-auth-token": JSON.stringify(service.userToken) };
}
