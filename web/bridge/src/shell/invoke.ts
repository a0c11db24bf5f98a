// The callback-based invoke: registers a resolve and a reject callback with the host's
// page runtime and posts the message itself.
import { internals } from "./globals";

/** Registers fn under a fresh id that the host can call back; once: removed after the first call. */
export function transformCallback<T>(fn: ((value: T) => void) | undefined, once = false): number {
  return internals().transformCallback(fn as ((value: unknown) => void) | undefined, once);
}

export function invoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const rt = internals();
    let error = 0;
    const callback = transformCallback<T>((value) => {
      rt.unregisterCallback(error);
      resolve(value);
    }, true);
    error = transformCallback<unknown>((reason) => {
      rt.unregisterCallback(callback);
      reject(reason);
    }, true);
    try {
      rt.ipc({ cmd, callback, error, payload: args });
    } catch (e) {
      rt.unregisterCallback(callback);
      rt.unregisterCallback(error);
      reject(e);
    }
  });
}

/** A call to one of the shell's own modules ("Event", "Dialog", "Fs", "Shell"). */
export function invokeModule<T = unknown>(module: string, message: { cmd: string } & Record<string, unknown>): Promise<T> {
  return invoke<T>("kalio", { __kalioModule: module, message });
}
