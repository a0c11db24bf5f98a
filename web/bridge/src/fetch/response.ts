// Turns the host's answer into a Response that a caller reads like the page's own fetch
// result, also for replies that the Response constructor would refuse as given.
import type { FetchResponse, HeaderPairs } from "./commands";

// 1xx and these statuses carry no body; the constructor refuses one.
const nullBodyStatuses = new Set([204, 205, 304]);
export const hasNullBody = (status: number) => status < 200 || nullBodyStatuses.has(status);

// Statuses the Response constructor accepts.
const constructible = (status: number) => status >= 200 && status <= 599;

const encoder = new TextEncoder();

/**
 * The host sends header values as the UTF-8 text of their bytes; the page's Headers hold
 * byte strings (one character per byte, as its own fetch presents them). Re-encoding gives
 * back the server's bytes, and values such as "€" no longer make the constructor throw.
 */
export function byteStringHeaders(headers: HeaderPairs): HeaderPairs {
  return headers.map(([name, value]) => {
    if (!/[\u0080-\uffff]/.test(value)) return [name, value];
    let bytes = "";
    for (const byte of encoder.encode(value)) bytes += String.fromCharCode(byte);
    return [name, bytes];
  });
}

/** The Response for a reply of the host; `status`, `ok` and `url` report the real reply. */
export function buildResponse(head: FetchResponse, body: Uint8Array<ArrayBuffer> | ReadableStream<Uint8Array>): Response {
  const { status, statusText, url } = head;
  // A status outside 200-599 (a server's 999, a final 1xx) is still a real reply: the
  // Response is made with 200 and then reports the real status.
  const response = new Response(hasNullBody(status) ? null : body, {
    headers: byteStringHeaders(head.headers),
    status: constructible(status) ? status : 200,
    statusText,
  });
  if (!constructible(status)) {
    Object.defineProperty(response, "status", { value: status, writable: false });
    Object.defineProperty(response, "ok", { value: false, writable: false });
  }
  Object.defineProperty(response, "url", { value: url, writable: false });
  return response;
}
