export interface SaveTarget {
  /** The text to store, or null when saving is switched off (a project being loaded). */
  serialize(): string | null;
  write(text: string): void;
}

export interface Timers {
  setTimeout(callback: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

export interface SaveRequest {
  (): void;
  /** Writes now if the project differs from what was last written (page hidden, window closing). */
  flush(): void;
  dispose(): void;
}

export const SAVE_WINDOW_MS = 500;

/**
 * A throttled save. The first request writes at once and opens a window; requests inside it are
 * gathered, and at its end one more write happens only if the serialised project differs from
 * the last written text, so the last edit of a burst always lands.
 */
export function createSaveRequest(target: SaveTarget, timers: Timers = globalThis, windowMs = SAVE_WINDOW_MS): SaveRequest {
  let lastWritten: string | undefined;
  let windowTimer: unknown;
  let pending = false;
  let disposed = false;

  const write = (onlyIfChanged: boolean): void => {
    const text = target.serialize();
    if (text === null || (onlyIfChanged && text === lastWritten)) return;
    lastWritten = text;
    target.write(text);
  };

  const closeWindow = (): void => {
    windowTimer = undefined;
    if (!pending || disposed) return;
    pending = false;
    // A trailing write opens a window of its own, so a steady stream still writes once per window.
    write(true);
    windowTimer = timers.setTimeout(closeWindow, windowMs);
  };

  const request = (() => {
    if (disposed) return;
    if (windowTimer !== undefined) {
      pending = true;
      return;
    }
    write(false);
    windowTimer = timers.setTimeout(closeWindow, windowMs);
  }) as SaveRequest;

  request.flush = () => {
    if (disposed) return;
    pending = false;
    write(true);
  };
  request.dispose = () => {
    if (windowTimer !== undefined) timers.clearTimeout(windowTimer);
    windowTimer = undefined;
    disposed = true;
  };
  return request;
}
