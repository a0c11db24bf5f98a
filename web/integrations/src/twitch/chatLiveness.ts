// Whether a chat connection is still alive, judged by what it receives. The chat library pings
// the server every minute; a live server answers, so a connection that stays silent for longer
// than that is dead. Time the page spent busy (working through a burst of lines, say) does not
// count as silence: the answer may be waiting behind that work.

export interface LivenessTiming {
  /** How often silence is checked. */
  tickMs: number;
  /** A check this much later than planned means the page was busy in between. */
  lateMs: number;
  /** Silence, while the page was free, after which the connection counts as dead. */
  silentMs: number;
}

export const chatLivenessTiming: LivenessTiming = { tickMs: 5_000, lateMs: 1_000, silentMs: 75_000 };

export interface SilenceCount {
  /** Silence counted so far, in ms. */
  silentFor: number;
  /** When the next check is due. */
  plannedAt: number;
}

/** One check at `now`: a late check counts nothing; an on-time one adds a tick of silence. */
export function checkSilence(count: SilenceCount, now: number, timing: LivenessTiming): SilenceCount {
  const late = now - count.plannedAt > timing.lateMs;
  return { silentFor: late ? count.silentFor : count.silentFor + timing.tickMs, plannedAt: now + timing.tickMs };
}

export interface Liveness {
  /** Notes that the connection received something. */
  heard(): void;
  stop(): void;
}

export function watchLiveness(timing: LivenessTiming, onDead: () => void): Liveness {
  let count: SilenceCount = { silentFor: 0, plannedAt: performance.now() + timing.tickMs };
  const timer = setInterval(() => {
    count = checkSilence(count, performance.now(), timing);
    if (count.silentFor < timing.silentMs) return;
    clearInterval(timer);
    onDead();
  }, timing.tickMs);
  return {
    heard: () => void (count = { ...count, silentFor: 0 }),
    stop: () => clearInterval(timer),
  };
}
