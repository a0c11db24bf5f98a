// The globals that the host's document-start script defines in every page.

/** A message to the host: a command, its arguments and the two callback ids it answers on. */
export interface IpcMessage {
  cmd: string;
  callback: number;
  error: number;
  payload: Record<string, unknown>;
}

export interface KalioInternals {
  metadata: { currentWindow: { label: string } };
  transformCallback(fn: ((value: unknown) => void) | undefined, once?: boolean): number;
  unregisterCallback(id: number): void;
  runCallback(id: number, value: unknown): void;
  ipc(message: IpcMessage): void;
}

export type InvokeFn = <T = unknown>(cmd: string, args?: Record<string, unknown>) => Promise<T>;

export interface KalioApi {
  convertFileSrc(path: string, protocol?: string): string;
}

declare global {
  interface Window {
    __KALIO_INVOKE__?: InvokeFn;
    __KALIO_INTERNALS__?: KalioInternals;
    __KALIO_IPC__?: (message: IpcMessage) => void;
    __KALIO__?: KalioApi;
  }
}

function host(): Window {
  return globalThis as unknown as Window;
}

export function internals(): KalioInternals {
  const value = host().__KALIO_INTERNALS__;
  if (!value) throw new Error("the host's page runtime is not loaded");
  return value;
}

export function kalioApi(): KalioApi {
  const value = host().__KALIO__;
  if (!value) throw new Error("the host's page runtime is not loaded");
  return value;
}

/** The host's promise-based invoke, read from the page's global object at every call. */
export function getInvoke(): InvokeFn {
  const value = host().__KALIO_INVOKE__;
  if (!value) throw new Error("the host's invoke is not available");
  return value;
}
