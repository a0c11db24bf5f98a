// The page's side of the host's four HTTP commands.
import { getInvoke } from "../shell/globals";

export type HeaderPairs = [string, string][];

/** The head of a response, as "fetch_send" answers it. */
export interface FetchResponse {
  status: number;
  statusText: string;
  headers: HeaderPairs;
  url: string;
}

/** Prepares a request on the host; answers its request id. Nothing is sent yet. */
export function invokeFetch(
  method: string,
  url: string,
  headers: HeaderPairs,
  data: number[] | null,
  connectTimeout: number | null,
  maxRedirections: number | null,
): Promise<number> {
  return getInvoke()<number>("fetch", { method, url, headers, data, connectTimeout, maxRedirections });
}

export function invokeFetchSend(rid: number): Promise<FetchResponse> {
  return getInvoke()<FetchResponse>("fetch_send", { rid });
}

/** The whole body; the host hands it over as bytes (a byte array or a list of byte values). */
export function invokeFetchReadBody(rid: number): Promise<Uint8Array<ArrayBuffer> | number[]> {
  return getInvoke()<Uint8Array<ArrayBuffer> | number[]>("fetch_read_body", { rid });
}

/**
 * The body's next part: the bytes that arrived since the last one, empty once the body has ended.
 * The host reads from the server only a part ahead of the caller.
 */
export function invokeFetchReadBodyPart(rid: number): Promise<Uint8Array<ArrayBuffer> | number[]> {
  return getInvoke()<Uint8Array<ArrayBuffer> | number[]>("fetch_read_body_part", { rid });
}

/** Ends the transfer of a body that is no longer wanted; the host closes its connection. */
export function invokeFetchCancelBody(rid: number): Promise<null> {
  return getInvoke()<null>("fetch_cancel_body", { rid });
}

/** Cancels a request that has not been sent yet. */
export function invokeFetchCancel(rid: number): Promise<null> {
  return getInvoke()<null>("fetch_cancel", { rid });
}
