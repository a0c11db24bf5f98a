// The RPC transport's window events over the shell's event module.
import { internals } from "../shell/globals";
import { listen } from "../shell/event";
import { invokeModule } from "../shell/invoke";
import type { TransportEvents } from "./transport";

export const shellTransportEvents: TransportEvents = {
  listen: (event, handler) => listen(event, (e) => handler(e.payload)),
  emitTo: async (windowLabel, event, payload) => {
    await invokeModule("Event", { cmd: "emit", event, windowLabel, payload });
  },
  currentWindowLabel: () => {
    try {
      return internals().metadata.currentWindow.label;
    } catch {
      return undefined;
    }
  },
};
