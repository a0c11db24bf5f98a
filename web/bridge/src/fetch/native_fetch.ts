// A fetch that runs the request through the host, free of the web view's cross-origin and
// header limits, and answers an ordinary Response.
import { invokeFetch, invokeFetchCancel, invokeFetchReadBody, invokeFetchSend } from "./commands";

export interface NativeFetchInit extends RequestInit {
  /** Milliseconds allowed for connecting. */
  connectTimeout?: number;
  /** The most redirects to follow; 0 follows none. */
  maxRedirections?: number;
}

// Statuses whose responses cannot have a body; the Response constructor refuses one.
const nullBodyStatuses = new Set([101, 103, 204, 205, 304]);

export async function nativeFetch(input: RequestInfo | URL, init?: NativeFetchInit): Promise<Response> {
  let connectTimeout: number | undefined;
  let maxRedirections: number | undefined;
  if (init) {
    ({ connectTimeout, maxRedirections } = init);
    // A reused init must not carry them into a later call.
    init.connectTimeout = undefined;
    init.maxRedirections = undefined;
  }

  const request = new Request(input, init);
  const bytes = new Uint8Array(await request.arrayBuffer());
  const data = bytes.length > 0 ? Array.from(bytes) : null;

  const rid = await invokeFetch(
    request.method,
    request.url,
    Array.from(request.headers),
    data,
    connectTimeout ?? null,
    maxRedirections ?? null,
  );
  // The host can cancel only a request it has not started sending; it refuses a later
  // cancel, which changes nothing here.
  request.signal.addEventListener("abort", () => {
    invokeFetchCancel(rid).catch(() => undefined);
  });

  const { status, statusText, url, headers } = await invokeFetchSend(rid);
  // Read the body even when it cannot be used: that releases the host's entry.
  const body = await invokeFetchReadBody(rid);
  const content = nullBodyStatuses.has(status) ? null : body instanceof Uint8Array ? body : new Uint8Array(body);
  const response = new Response(content, { headers, status, statusText });
  Object.defineProperty(response, "url", { value: url, writable: false });
  return response;
}
