// The window's close hand-shake: when the user closes the window, the host tells the page
// and waits (at most two seconds) for it to finish its work, such as a last save.
import { emit, listen, type UnlistenFn } from "./event";

export const closeRequestedEvent = "kalio://close-requested";
export const closeReadyEvent = "kalio://close-ready";

/** Runs work before the window closes; the window closes when it settles (or after 2 s). */
export function onCloseRequested(work: () => void | Promise<void>): Promise<UnlistenFn> {
  return listen(closeRequestedEvent, () => {
    void Promise.resolve()
      .then(work)
      .catch(() => undefined)
      .finally(() => void emit(closeReadyEvent).catch(() => undefined));
  });
}
