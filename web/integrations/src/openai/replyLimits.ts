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
 * the request passes the time bound; the rest of the body is not read.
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
      onExpiry?.(expired);
      abort.abort(expired);
    }, limits.maxMs);
    const done = () => {
      clearTimeout(timer);
      outer?.removeEventListener("abort", forward);
    };
    let response: Response;
    try {
      response = await fetch(input, { ...init, signal: abort.signal });
    } catch (error) {
      done();
      throw expired ?? error;
    }
    const source = response.body;
    if (source === null) {
      done();
      return response;
    }
    const reader = source.getReader();
    let read = 0;
    let finished = false;
    // The request is ended first and its body then let go: a web view may keep a load running
    // for an aborted request whose body is still held, and some fetch implementations go on
    // pushing into a body cancelled while its request runs.
    const release = (reason: unknown) => {
      abort.abort(reason);
      void reader.cancel(reason).catch(() => undefined);
    };
    const stop = (controller: ReadableStreamDefaultController<Uint8Array>, error: unknown) => {
      if (finished) return;
      finished = true;
      done();
      controller.error(error);
      release(error);
    };
    const body = new ReadableStream<Uint8Array>({
      start(controller) {
        onExpiry = (error) => stop(controller, error);
      },
      async pull(controller) {
        let chunk: ReadableStreamReadResult<Uint8Array>;
        try {
          chunk = await reader.read();
        } catch (error) {
          stop(controller, expired ?? error);
          return;
        }
        if (finished) return;
        if (chunk.done) {
          finished = true;
          done();
          controller.close();
          return;
        }
        read += chunk.value.byteLength;
        if (read > limits.maxBytes) stop(controller, new ReplyLimitError(tooLargeText(limits)));
        else controller.enqueue(chunk.value);
      },
      cancel(reason) {
        finished = true;
        done();
        release(reason);
      },
    });
    return new Response(body, { status: response.status, statusText: response.statusText, headers: response.headers });
  };
}
