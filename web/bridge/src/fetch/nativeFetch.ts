// A fetch that runs the request through the host, free of the web view's cross-origin and
// header limits, and answers an ordinary Response.
import { invokeFetch, invokeFetchCancel, invokeFetchReadBody, invokeFetchSend } from "./commands";
import { buildResponse } from "./response";

export interface NativeFetchInit extends RequestInit {
  /** Milliseconds allowed for connecting. */
  connectTimeout?: number;
  /** The most redirects to follow; 0 follows none. */
  maxRedirections?: number;
}

/**
 * Prepares the request on the host and passes an abort of the request on as a cancel, which
 * the host heeds only before the request is sent. Answers the request id and the signal.
 */
export async function prepareOnHost(input: RequestInfo | URL, init?: NativeFetchInit): Promise<{ rid: number; signal: AbortSignal }> {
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
  return { rid, signal: request.signal };
}

export async function nativeFetch(input: RequestInfo | URL, init?: NativeFetchInit): Promise<Response> {
  const { rid } = await prepareOnHost(input, init);
  const head = await invokeFetchSend(rid);
  // Read the body even when it cannot be used: that releases the host's entry.
  const body = await invokeFetchReadBody(rid);
  return buildResponse(head, body instanceof Uint8Array ? body : new Uint8Array(body));
}
