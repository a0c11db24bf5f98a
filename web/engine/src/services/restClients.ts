import type { z } from "zod";

/** Sends a request to an address and answers the reply's parsed JSON. */
export type PathFetch = (address: string, init: RequestInit) => Promise<unknown>;

export interface PathClient {
  readonly path: string;
  readonly fetch: PathFetch;
  extend(subPath: string): PathClient;
  get<S extends z.ZodType>(schema: S, init?: RequestInit): Promise<z.output<S>>;
  post<S extends z.ZodType>(schema: S, init?: RequestInit): Promise<z.output<S>>;
  put<S extends z.ZodType>(schema: S, init?: RequestInit): Promise<z.output<S>>;
  patch<S extends z.ZodType>(schema: S, init?: RequestInit): Promise<z.output<S>>;
  delete<S extends z.ZodType>(schema: S, init?: RequestInit): Promise<z.output<S>>;
}

/** A REST client over a base path whose replies are checked against a record shape. */
export function createPathClient(args: { path: string; extend?: PathClient; fetch: PathFetch }): PathClient {
  const path = (args.extend?.path ?? "") + args.path;
  const send =
    (method: string) =>
    async <S extends z.ZodType>(schema: S, init?: RequestInit): Promise<z.output<S>> =>
      schema.parse(await args.fetch(path, { method, ...init }));
  const client: PathClient = {
    path,
    fetch: args.fetch,
    extend: (subPath) => createPathClient({ path: subPath, extend: client, fetch: args.fetch }),
    get: send("GET"),
    post: send("POST"),
    put: send("PUT"),
    patch: send("PATCH"),
    delete: send("DELETE"),
  };
  return client;
}

export interface RestClient<Auth, Reply> {
  /** Calls a route written as a method, one space and a path ("GET /chat/color"). */
  call(route: string, auth: Auth, init?: RequestInit): Promise<Reply>;
}

/** Adds nothing of its own: authorisation, headers and reply handling are the caller's fetch. */
export function createRestClient<Auth, Reply>(args: {
  root: string;
  fetch: (auth: Auth, address: string, init: RequestInit) => Promise<Reply>;
}): RestClient<Auth, Reply> {
  return {
    call: (route, auth, init) => {
      const [method, path] = route.split(" ");
      return args.fetch(auth, args.root + (path ?? ""), { method, ...init });
    },
  };
}
