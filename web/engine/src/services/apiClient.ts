import { WebServiceUnreachable } from "./webService";

/** A service credential held by the web service. */
export interface Credential {
  provider: string;
  id: string;
  displayName: string | null;
  token: {
    access_token: string;
    /** Seconds, counted from `issuedAt`. */
    expires_in: number;
    refresh_token?: string;
    token_type: string;
    /** Milliseconds since 1970. */
    issuedAt: number;
  };
}

export interface WebServiceUser {
  id: string;
  email: string;
}

/** What every call of the contract gives: the reply is JSON whatever its status, and not checked. */
export interface ApiReply<T> {
  status: number;
  body: T;
  headers: Record<string, string>;
}

export interface ApiClient {
  /** "Gets all credentials linked to an account" */
  getCredentials(): Promise<ApiReply<Credential[]>>;
  /** "Refreshes a credential if it hasn't been recently refreshed" */
  refreshCredential(args: { params: { providerId: string; providerUserId: string } }): Promise<ApiReply<Credential>>;
  /** "Gets the currently logged in user, if there is one" */
  getUser(): Promise<ApiReply<WebServiceUser | null>>;
}

/** The transport: the page's fetch replacement over the host's HTTP commands, as a rule. */
export type HttpFetch = (address: string, init: RequestInit) => Promise<Response>;

interface Route {
  method: "GET" | "POST";
  path: string;
}

const routes = {
  getCredentials: { method: "GET", path: "/credentials" },
  refreshCredential: { method: "POST", path: "/credentials/:providerId/:providerUserId/refresh" },
  getUser: { method: "GET", path: "/user" },
} satisfies Record<keyof ApiClient, Route>;

/** Puts each parameter's value, unescaped, in place of ":" and its name; a missing one gives nothing. */
export function fillPath(path: string, params: Record<string, string> = {}): string {
  return path.replace(/:([A-Za-z0-9_]+)/g, (_, name: string) => params[name] ?? "").replace(/\/{2,}/g, "/");
}

function transportText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/**
 * `serviceUrl` is the service's base URL as the build names it; a request that gets no reply
 * fails with `WebServiceUnreachable` under that name.
 */
export function createApiClient(args: { apiBase: string; serviceUrl: string; fetch: HttpFetch; token: () => string | null }): ApiClient {
  async function send(address: string, init: RequestInit): Promise<Response> {
    try {
      return await args.fetch(address, init);
    } catch (error) {
      throw new WebServiceUnreachable(args.serviceUrl, transportText(error), { cause: error });
    }
  }

  async function call<T>(route: Route, params?: Record<string, string>): Promise<ApiReply<T>> {
    const headers: Record<string, string> = {};
    const token = args.token();
    if (token) headers.authorization = `Bearer ${token}`;
    const response = await send(args.apiBase + fillPath(route.path, params), { method: route.method, headers });
    const replyHeaders: Record<string, string> = {};
    response.headers.forEach((value, name) => (replyHeaders[name.toLowerCase()] = value));
    const body = JSON.parse(await response.text()) as T;
    return { status: response.status, body, headers: replyHeaders };
  }
  return {
    getCredentials: () => call(routes.getCredentials),
    refreshCredential: ({ params }) => call(routes.refreshCredential, params),
    getUser: () => call(routes.getUser),
  };
}
