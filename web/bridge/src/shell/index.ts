export { getInvoke, type InvokeFn, type IpcMessage, type KalioInternals } from "./globals";
export { invoke, invokeModule, transformCallback } from "./invoke";
export { emit, listen, once, unlisten, type EventCallback, type KalioEvent, type UnlistenFn } from "./event";
export * as Dialog from "./dialog";
export * as Fs from "./fs";
export * as Shell from "./shell";
export { closeReadyEvent, closeRequestedEvent, onCloseRequested } from "./window";
