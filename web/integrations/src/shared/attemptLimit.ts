// A time limit on a connection attempt: the socket opening, the peer's hello and whatever
// handshake follows. A peer that accepts and then says nothing, or a port the web view holds
// without ever failing, would otherwise keep an attempt "connecting" for good; with the limit
// the attempt fails like any other and the caller's own retry rule applies.

/** How long a peer has for its first answer; real peers on a LAN or the internet take well under a second. */
export const attemptLimitMs = 10_000;

/** The attempt's limit passed before the peer answered. */
export class NoAnswerError extends Error {
  constructor(readonly limitMs: number) {
    super(`No answer within ${limitMs / 1000} s`);
    this.name = "NoAnswerError";
  }
}

export interface AttemptDeadline {
  /** The attempt ended (answered, failed or abandoned): the deadline will not fire. */
  clear(): void;
}

/** Calls `expired` once, `limitMs` from now, unless cleared first. */
export function attemptDeadline(expired: (error: NoAnswerError) => void, limitMs = attemptLimitMs): AttemptDeadline {
  const timer = setTimeout(() => expired(new NoAnswerError(limitMs)), limitMs);
  return { clear: () => clearTimeout(timer) };
}
