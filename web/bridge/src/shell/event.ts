// Window events between the page and the host.
import { internals } from "./globals";
import { invokeModule, transformCallback } from "./invoke";

export interface KalioEvent<T> {
  event: string;
  windowLabel: string;
  id: number;
  payload: T;
}

export type EventCallback<T> = (event: KalioEvent<T>) => void;
export type UnlistenFn = () => void;

/** Stops the host from delivering eventId; the page callback itself is dropped by the caller. */
export async function unlisten(event: string, eventId: number): Promise<void> {
  await invokeModule("Event", { cmd: "unlisten", event, eventId });
}

/** Listens for an event sent to this window or to every window. */
export async function listen<T>(event: string, handler: EventCallback<T>): Promise<UnlistenFn> {
  const callbackId = transformCallback<KalioEvent<T>>(handler);
  let eventId: number;
  try {
    eventId = await invokeModule<number>("Event", { cmd: "listen", event, windowLabel: null, handler: callbackId });
  } catch (e) {
    internals().unregisterCallback(callbackId);
    throw e;
  }
  return () => {
    internals().unregisterCallback(callbackId);
    void unlisten(event, eventId).catch(() => undefined);
  };
}

/** Like listen, but ends after the first event. */
export async function once<T>(event: string, handler: EventCallback<T>): Promise<UnlistenFn> {
  let stop: UnlistenFn | undefined;
  let fired = false;
  // The event may arrive before listen resolves, while `stop` is still unset: a const would throw there.
  // eslint-disable-next-line prefer-const
  stop = await listen<T>(event, (e) => {
    if (fired) return;
    fired = true;
    handler(e);
    stop?.();
  });
  if (fired) stop();
  return stop;
}

/** Sends an event to the host's listeners and to the page listeners of every window. */
export async function emit(event: string, payload?: unknown): Promise<void> {
  await invokeModule("Event", { cmd: "emit", event, windowLabel: null, payload });
}
