// A fetch through the host whose body is a stream that the host fills a part at a time, as
// the caller reads it: a server that sends without end is read no faster than the page takes
// its parts, and cancelling the body or aborting the request closes the connection. The page's
// own fetch takes a body in as fast as the server sends, whatever the page does with it.
import { invokeFetchCancelBody, invokeFetchReadBodyPart, invokeFetchSend, type FetchResponse } from "./commands";
import { prepareOnHost, type NativeFetchInit } from "./nativeFetch";
import { buildResponse, hasNullBody } from "./response";

const asBytes = (part: Uint8Array<ArrayBuffer> | number[]) => (part instanceof Uint8Array ? part : new Uint8Array(part));

/**
 * The head, or the abort's reason as soon as the signal fires. The abort ends the request on the
 * host whatever it still waits for (its turn, its head, or the read of its body), and closes its
 * connection.
 */
function headUnlessAborted(rid: number, signal: AbortSignal): Promise<FetchResponse> {
  const sent = invokeFetchSend(rid);
  return new Promise((resolve, reject) => {
    const abort = () => {
      invokeFetchCancelBody(rid).catch(() => undefined);
      reject(signal.reason);
    };
    // Handled before an abort that came first, so the send's refusal that follows is not left unhandled.
    sent.then(resolve, reject).finally(() => signal.removeEventListener("abort", abort));
    if (signal.aborted) abort();
    else signal.addEventListener("abort", abort, { once: true });
  });
}

/** The body of an answered request, read from the host a part per pull. */
function bodyStream(rid: number, signal: AbortSignal): ReadableStream<Uint8Array> {
  let ended = false;
  let onAbort = () => {};
  // A body that ended or failed is already forgotten by the host; otherwise it is told to end
  // the transfer.
  const end = (cancelOnHost: boolean) => {
    if (ended) return;
    ended = true;
    signal.removeEventListener("abort", onAbort);
    if (cancelOnHost) invokeFetchCancelBody(rid).catch(() => undefined);
  };
  return new ReadableStream<Uint8Array>(
    {
      start(controller) {
        onAbort = () => {
          controller.error(signal.reason);
          end(true);
        };
        if (signal.aborted) onAbort();
        else signal.addEventListener("abort", onAbort, { once: true });
      },
      async pull(controller) {
        let part: Uint8Array;
        try {
          part = asBytes(await invokeFetchReadBodyPart(rid));
        } catch (error) {
          end(false);
          throw error;
        }
        if (ended) return; // cancelled or aborted meanwhile
        if (part.length > 0) return controller.enqueue(part);
        end(false);
        controller.close();
      },
      cancel: () => end(true),
    },
    // Nothing is asked for before the caller reads.
    { highWaterMark: 0 },
  );
}

export async function streamingNativeFetch(input: RequestInfo | URL, init?: NativeFetchInit): Promise<Response> {
  const { rid, signal } = await prepareOnHost(input, init);
  const head = await headUnlessAborted(rid, signal);
  if (hasNullBody(head.status)) {
    invokeFetchCancelBody(rid).catch(() => undefined);
    return buildResponse(head, new Uint8Array());
  }
  return buildResponse(head, bodyStream(rid, signal));
}
