// A stand-in for the host's page runtime: the same globals, with calls answered by a
// table of handlers in the test instead of the native side.
import type { IpcMessage } from "../../src/shell/globals";

export type Handler = (payload: Record<string, unknown>) => unknown;

export interface FakeHost {
  messages: IpcMessage[];
  handlers: Map<string, Handler>;
  callbacks: Map<number, { fn?: (v: unknown) => void; once: boolean }>;
  /** Delivers an event to page listeners as the host would. */
  emitToPage(event: string, payload: unknown): void;
  uninstall(): void;
}

export function installFakeHost(): FakeHost {
  const g = globalThis as unknown as Record<string, unknown>;
  const callbacks = new Map<number, { fn?: (v: unknown) => void; once: boolean }>();
  const messages: IpcMessage[] = [];
  const handlers = new Map<string, Handler>();
  const listeners = new Map<number, { event: string; handler: number }>();
  let nextId = 1;
  let nextEventId = 1;

  const runCallback = (id: number, value: unknown) => {
    const entry = callbacks.get(id);
    if (!entry) return;
    if (entry.once) callbacks.delete(id);
    entry.fn?.(value);
  };

  handlers.set("kalio:Event.listen", (p) => {
    const id = nextEventId++;
    listeners.set(id, { event: p.event as string, handler: p.handler as number });
    return id;
  });
  handlers.set("kalio:Event.unlisten", (p) => {
    listeners.delete(p.eventId as number);
    return null;
  });

  const internals = {
    metadata: { currentWindow: { label: "main" } },
    transformCallback(fn: ((v: unknown) => void) | undefined, once = false) {
      const id = nextId++;
      callbacks.set(id, { fn, once });
      return id;
    },
    unregisterCallback(id: number) {
      callbacks.delete(id);
    },
    runCallback,
    ipc(message: IpcMessage) {
      messages.push(JSON.parse(JSON.stringify(message)) as IpcMessage);
      let key = message.cmd;
      let payload = message.payload;
      if (message.cmd === "kalio") {
        const inner = payload.message as { cmd: string } & Record<string, unknown>;
        key = `kalio:${String(payload.__kalioModule)}.${inner.cmd}`;
        const { cmd: _cmd, ...rest } = inner;
        payload = rest;
      }
      const handler = handlers.get(key);
      // Answers arrive later, as they do from the real host.
      setTimeout(() => {
        if (!handler) return runCallback(message.error, `command ${message.cmd} not found`);
        try {
          runCallback(message.callback, handler(payload));
        } catch (e) {
          runCallback(message.error, e instanceof Error ? e.message : e);
        }
      }, 0);
    },
  };
  const invoke = (cmd: string, args: Record<string, unknown> = {}) =>
    new Promise((resolve, reject) => {
      const ok = internals.transformCallback(resolve, true);
      const err = internals.transformCallback(reject, true);
      internals.ipc({ cmd, callback: ok, error: err, payload: args });
    });

  g.__KALIO_INTERNALS__ = internals;
  g.__KALIO_IPC__ = internals.ipc;
  g.__KALIO_INVOKE__ = invoke;
  g.__KALIO__ = { convertFileSrc: (p: string) => `asset://localhost/${encodeURIComponent(p)}` };

  return {
    messages,
    handlers,
    callbacks,
    emitToPage(event, payload) {
      for (const [id, l] of listeners) if (l.event === event) runCallback(l.handler, { event, windowLabel: "main", id, payload });
    },
    uninstall() {
      for (const k of ["__KALIO_INTERNALS__", "__KALIO_IPC__", "__KALIO_INVOKE__", "__KALIO__"]) delete g[k];
    },
  };
}
