// What every HTTP stand-in shares: a server on 127.0.0.1 port 0, CORS preflight answered as
// the public services answer it, JSON replies and a request log.
import { createServer, type IncomingMessage, type Server, type ServerResponse } from "node:http";
import type { AddressInfo } from "node:net";

export interface LoggedRequest {
  method: string;
  path: string;
  query: URLSearchParams;
  headers: Record<string, string | string[] | undefined>;
  body: string;
}

export type Route = (request: LoggedRequest, response: ServerResponse) => void | Promise<void>;

export interface HttpStandin {
  server: Server;
  /** "http://127.0.0.1:PORT" */
  origin: string;
  port: number;
  /** Every request but preflights, in order of arrival. */
  requests: LoggedRequest[];
  /** Preflight requests, kept apart so tests can check that the page's fetch sent them. */
  preflights: LoggedRequest[];
  close(): Promise<void>;
}

function readBody(request: IncomingMessage): Promise<string> {
  return new Promise((resolve, reject) => {
    const chunks: Buffer[] = [];
    request.on("data", (chunk: Buffer) => chunks.push(chunk));
    request.on("end", () => resolve(Buffer.concat(chunks).toString("utf8")));
    request.on("error", reject);
  });
}

export function sendJson(response: ServerResponse, status: number, body: unknown, headers: Record<string, string> = {}): void {
  const text = JSON.stringify(body);
  response.writeHead(status, {
    "content-type": "application/json",
    "content-length": Buffer.byteLength(text),
    "access-control-allow-origin": "*",
    ...headers,
  });
  response.end(text);
}

export function sendEmpty(response: ServerResponse, status: number): void {
  response.writeHead(status, { "access-control-allow-origin": "*" });
  response.end();
}

/** Starts a stand-in whose routes are tried by `route`; it answers preflights itself. */
export async function startHttpStandin(route: Route): Promise<HttpStandin> {
  const requests: LoggedRequest[] = [];
  const preflights: LoggedRequest[] = [];
  const handle = async (request: IncomingMessage, response: ServerResponse) => {
    const url = new URL(request.url ?? "/", "http://127.0.0.1");
    const logged: LoggedRequest = {
      method: request.method ?? "GET",
      path: url.pathname,
      query: url.searchParams,
      headers: request.headers,
      body: await readBody(request),
    };
    if (logged.method === "OPTIONS") {
      preflights.push(logged);
      response.writeHead(204, {
        "access-control-allow-origin": "*",
        "access-control-allow-methods": "GET, POST, PUT, PATCH, DELETE",
        "access-control-allow-headers": String(request.headers["access-control-request-headers"] ?? ""),
        "access-control-max-age": "0",
      });
      response.end();
      return;
    }
    requests.push(logged);
    try {
      await route(logged, response);
    } catch (error) {
      if (!response.headersSent) sendJson(response, 500, { message: String(error) });
    }
    if (!response.headersSent) sendJson(response, 404, { message: "404: Not Found" });
  };
  // A request that breaks off before its body is read ends its own response, not the test run.
  const server = createServer((request, response) => {
    handle(request, response).catch(() => response.destroy());
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const port = (server.address() as AddressInfo).port;
  return {
    server,
    origin: `http://127.0.0.1:${port}`,
    port,
    requests,
    preflights,
    close: () =>
      new Promise<void>((resolve) => {
        server.closeAllConnections();
        server.close(() => resolve());
      }),
  };
}

/** The value of a header that may be repeated. */
export function header(request: LoggedRequest, name: string): string | undefined {
  const value = request.headers[name.toLowerCase()];
  return Array.isArray(value) ? value[0] : value;
}
