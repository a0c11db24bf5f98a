// Bounds on one reply of the API. A streamed completion is read for as long as the server goes on
// sending; a server that never stops would fill the page's memory and keep it busy for good. The
// bounds lie far beyond any real completion: past them the reply is cut off and the node fails.

export interface ReplyLimits {
  /** Bytes of one reply's body. */
  maxBytes: number;
  /** From the request to the reply's last byte. */
  maxMs: number;
  /** Characters of a streamed reply's text. */
  maxTextChars: number;
}

export const replyLimits: ReplyLimits = {
  maxBytes: 64 * 1024 * 1024,
  maxMs: 30 * 60_000,
  maxTextChars: 4 * 1024 * 1024,
};

const mib = (bytes: number) => `${Math.round((bytes / (1024 * 1024)) * 10) / 10} MiB`;
const minutes = (ms: number) => (ms >= 60_000 ? `${Math.round((ms / 60_000) * 10) / 10} minutes` : `${ms} ms`);

export const tooLargeText = (limits: ReplyLimits) => `The reply from OpenAI was cut off: it grew past ${mib(limits.maxBytes)}`;
export const textTooLongText = (limits: Pick<ReplyLimits, "maxTextChars">) =>
  `The reply from OpenAI was cut off: its text grew past ${limits.maxTextChars.toLocaleString("en")} characters`;
export const tooLongText = (limits: ReplyLimits) => `The reply from OpenAI was cut off: it took longer than ${minutes(limits.maxMs)}`;

/** Raised when a reply passes a bound; its message is the text the node fails with. */
export class ReplyLimitError extends Error {}

/**
 * A fetch whose replies end, with a `ReplyLimitError`, once their body passes the size bound or
 * the request passes the time bound. The body is read as the caller reads it. Past a bound, or
 * when the caller lets go, nothing more is read and the request is aborted.
 */
export function limitedFetch(fetch: typeof globalThis.fetch, limits: ReplyLimits = replyLimits): typeof globalThis.fetch {
  return async (input, init) => {
    const abort = new AbortController();
    const outer = init?.signal;
    const forward = () => abort.abort(outer?.reason);
    if (outer?.aborted) forward();
    else outer?.addEventListener("abort", forward, { once: true });
    let expired: ReplyLimitError | undefined;
    let onExpiry: ((error: ReplyLimitError) => void) | undefined;
    const timer = setTimeout(() => {
      expired = new ReplyLimitError(tooLongText(limits));
      if (onExpiry === undefined) abort.abort(expired);
      else onExpiry(expired);
    }, limits.maxMs);
    let response: Response;
    try {
      response = await fetch(input, { ...init, signal: abort.signal });
    } catch (error) {
      clearTimeout(timer);
      outer?.removeEventListener("abort", forward);
      throw expired ?? error;
    }
    const source = response.body;
    const done = () => {
      clearTimeout(timer);
      outer?.removeEventListener("abort", forward);
    };
    if (source === null) {
      done();
      return response;
    }
    const reader = source.getReader();
    let finished = false;
    // The request is ended before its body is let go: some fetch implementations go on pushing
    // into a body cancelled while its request runs.
    const release = (reason: unknown) => {
      abort.abort(reason);
      void reader.cancel(reason).catch(() => undefined);
    };
    let received = 0;
    const stop = (controller: ReadableStreamDefaultController<Uint8Array>, error?: unknown) => {
      if (finished) return;
      finished = true;
      done();
      if (error === undefined) controller.close();
      else {
        controller.error(error);
        release(error);
      }
    };
    const body = new ReadableStream<Uint8Array>(
      {
        start(controller) {
          onExpiry = (error) => stop(controller, error);
        },
        async pull(controller) {
          let chunk: ReadableStreamReadResult<Uint8Array>;
          try {
            chunk = await reader.read();
          } catch (error) {
            return stop(controller, error);
          }
          if (finished) return;
          if (chunk.done) return stop(controller);
          received += chunk.value.byteLength;
          if (received > limits.maxBytes) return stop(controller, new ReplyLimitError(tooLargeText(limits)));
          controller.enqueue(chunk.value);
        },
        cancel(reason) {
          if (finished) return;
          finished = true;
          done();
          release(reason);
        },
      },
      // Read only as the caller reads: the host's fetch then takes no more from the server.
      { highWaterMark: 0 },
    );
    return new Response(body, { status: response.status, statusText: response.statusText, headers: response.headers });
  };
}
