// Typed handles for a native plugin's events: one handle per wire event name, with the
// shell's listen/once/emit for that name, globally or bound to one window.
import { emit, listen, once, type EventCallback, type UnlistenFn } from "@kestrolune/bridge";

export interface PluginEventOps<T> {
  listen(handler: EventCallback<T>): Promise<UnlistenFn>;
  once(handler: EventCallback<T>): Promise<UnlistenFn>;
  emit(payload: T): Promise<void>;
}

/** A window whose own event operations a handle can be bound to. */
export interface PluginEventWindow {
  listen<T>(event: string, handler: EventCallback<T>): Promise<UnlistenFn>;
  once<T>(event: string, handler: EventCallback<T>): Promise<UnlistenFn>;
  emit(event: string, payload?: unknown): Promise<void>;
}

export type PluginEventHandle<T> = PluginEventOps<T> & ((window: PluginEventWindow) => PluginEventOps<T>);

export type PluginEvents<Payloads> = { [K in keyof Payloads]: PluginEventHandle<Payloads[K]> };

function handleFor<T>(name: string): PluginEventHandle<T> {
  const bound = (window: PluginEventWindow): PluginEventOps<T> => ({
    listen: (handler) => window.listen<T>(name, handler),
    once: (handler) => window.once<T>(name, handler),
    emit: (payload) => window.emit(name, payload),
  });
  return Object.assign(bound, {
    listen: (handler: EventCallback<T>) => listen<T>(name, handler),
    once: (handler: EventCallback<T>) => once<T>(name, handler),
    emit: (payload: T) => emit(name, payload),
  });
}

/** Turns a map from key to wire event name into a map from key to event handle. */
export function makePluginEvents<Payloads>(names: { [K in keyof Payloads]: string }): PluginEvents<Payloads> {
  const handles = {} as PluginEvents<Payloads>;
  for (const key of Object.keys(names) as (keyof Payloads)[]) {
    handles[key] = handleFor(names[key]) as PluginEvents<Payloads>[typeof key];
  }
  return handles;
}
