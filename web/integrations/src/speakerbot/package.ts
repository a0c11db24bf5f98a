// The "SpeakerBot" package: speech and queue requests to SpeakerBot's WebSocket API at a URL the
// user enters.
import { Package, types } from "@kestrolune/engine";
import { createRoot } from "solid-js";
import type { OpenSocket } from "../shared/connection/pageSocket";
import { createSpeakerBotContext, type SpeakerBotContext } from "./context";
import { speakerBotMessages as messages } from "./messages";

export const notConnected = "WebSocket not connected!";

function send(ctx: SpeakerBotContext, text: string): void {
  const state = ctx.state();
  if (state.type !== "connected") throw new Error(notConnected);
  state.ws.send(text);
}

export function createSpeakerBotPackage(open?: OpenSocket): Package<SpeakerBotContext> {
  // The package lives as long as the page: its connection effect gets a root of its own.
  return createRoot(() => {
    const ctx = createSpeakerBotContext(open);
    const pkg = new Package<SpeakerBotContext>({ name: "SpeakerBot", ctx, SettingsUI: () => import("./Settings") });

    pkg.createSchema({
      name: "SpeakerBot Speak",
      type: "exec",
      createIO: ({ io }) => ({
        voice: io.dataInput({ id: "voice", name: "Voice", type: types.string }),
        message: io.dataInput({ id: "message", name: "Message", type: types.string }),
      }),
      run: ({ ctx: run, io }) => send(ctx, messages.speak(run.getInput(io.voice), run.getInput(io.message))),
    });
    pkg.createSchema({
      name: "SpeakerBot Stop Current",
      type: "exec",
      createIO: () => undefined,
      run: () => send(ctx, messages.stop()),
    });
    pkg.createSchema({
      name: "SpeakerBot Toggle TTS",
      type: "exec",
      createIO: ({ io }) => io.dataInput({ id: "state", name: "State", type: types.bool }),
      run: ({ ctx: run, io }) => send(ctx, messages.toggleTts(run.getInput(io))),
    });
    pkg.createSchema({
      name: "SpeakerBot Events Toggle",
      type: "exec",
      createIO: ({ io }) => io.dataInput({ id: "state", name: "State", type: types.bool }),
      run: ({ ctx: run, io }) => send(ctx, messages.toggleEvents(run.getInput(io))),
    });
    pkg.createSchema({
      name: "SpeakerBot Queue Toggle",
      type: "exec",
      createIO: ({ io }) => io.dataInput({ id: "state", name: "Queue Paused", type: types.bool }),
      run: ({ ctx: run, io }) => send(ctx, messages.toggleQueue(run.getInput(io))),
    });
    pkg.createSchema({
      name: "SpeakerBot Queue Clear",
      type: "exec",
      createIO: () => undefined,
      run: () => send(ctx, messages.clearQueue()),
    });
    return pkg;
  });
}
