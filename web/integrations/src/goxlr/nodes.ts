// The GoXLR package's node schemas: four event nodes over the package's events, the five
// enums, then the nine mixer commands, in that order.
import { types, type Package } from "@kestrolune/engine";
import type { GoXLRContext } from "./context";
import { commandMessage } from "./messages";

export const notConnected = "GoXLR is not connected";

function sendCommand(ctx: GoXLRContext, command: Record<string, unknown>): void {
  const state = ctx.state();
  const mixerId = ctx.mixerID();
  // Before the first status there is no mixer to address.
  if (state.type !== "connected" || mixerId === undefined) throw new Error(notConnected);
  state.ws.send(commandMessage(mixerId, command));
}

function registerEventNodes(pkg: Package<GoXLRContext>): void {
  pkg.createEventSchema({
    name: "Level Change",
    event: "levelsChange",
    createIO: ({ io }) => ({
      exec: io.execOutput({ id: "exec" }),
      channel: io.dataOutput({ id: "channel", name: "Channel", type: types.string }),
      value: io.dataOutput({ id: "value", name: "Value", type: types.int }),
    }),
    run: ({ ctx, io, data }) => {
      const event = data as { channel: string; value: number };
      ctx.setOutput(io.channel, event.channel);
      ctx.setOutput(io.value, event.value);
      return ctx.exec(io.exec);
    },
  });
  pkg.createEventSchema({
    name: "Button State",
    event: "buttonDown",
    createIO: ({ io }) => ({
      exec: io.execOutput({ id: "exec" }),
      buttonName: io.dataOutput({ id: "buttonName", name: "Button Name", type: types.string }),
      state: io.dataOutput({ id: "state", name: "State", type: types.bool }),
    }),
    run: ({ ctx, io, data }) => {
      const event = data as { buttonName: string; state: boolean };
      ctx.setOutput(io.buttonName, event.buttonName);
      ctx.setOutput(io.state, event.state);
      return ctx.exec(io.exec);
    },
  });
  pkg.createEventSchema({
    name: "Dial State",
    event: "effects",
    createIO: ({ io }) => ({
      exec: io.execOutput({ id: "exec" }),
      dial: io.dataOutput({ id: "dial", name: "Dial", type: types.string }),
      amount: io.dataOutput({ id: "amount", name: "Amount", type: types.int }),
    }),
    run: ({ ctx, io, data }) => {
      const event = data as { dial: string; amount: number };
      ctx.setOutput(io.dial, event.dial);
      ctx.setOutput(io.amount, event.amount);
      return ctx.exec(io.exec);
    },
  });
  pkg.createEventSchema({
    name: "Channel Mute State",
    event: "faderStatus",
    createIO: ({ io }) => ({
      exec: io.execOutput({ id: "exec" }),
      channel: io.dataOutput({ id: "channel", name: "Channel", type: types.string }),
      state: io.dataOutput({ id: "state", name: "State", type: types.bool }),
    }),
    run: ({ ctx, io, data }) => {
      const event = data as { channel: string; state: boolean };
      ctx.setOutput(io.channel, event.channel);
      ctx.setOutput(io.state, event.state);
      return ctx.exec(io.exec);
    },
  });
}

function registerEnums(pkg: Package<GoXLRContext>) {
  const enumOf = (name: string, variants: string[]) => pkg.createEnum(name, (e) => variants.map((variant) => e.variant(variant)));
  return {
    sliders: enumOf("Sliders", ["A", "B", "C", "D"]),
    micType: enumOf("Mic Type", ["Dynamic", "Condenser", "Jack"]),
    presets: enumOf("Presets", ["Preset1", "Preset2", "Preset3", "Preset4", "Preset5", "Preset6"]),
    inputs: enumOf("Inputs", ["Microphone", "Chat", "Music", "Game", "Console", "LineIn", "System", "Samples"]),
    outputs: enumOf("Outputs", ["Headphones", "BroadcastMix", "LineOut", "ChatMic", "Sampler"]),
  };
}

type Variant = { variant: string };

export function registerGoXLRNodes(pkg: Package<GoXLRContext>): void {
  const ctx = pkg.ctx;
  registerEventNodes(pkg);
  const enums = registerEnums(pkg);

  pkg.createSchema({
    name: "Mute Slider",
    type: "exec",
    createIO: ({ io }) => ({
      slider: io.dataInput({ id: "Slider", name: "Slider", type: types.enum(enums.sliders) }),
      muteState: io.dataInput({ id: "muteState", name: "Mute State", type: types.bool }),
    }),
    run: ({ ctx: run, io }) => {
      const slider = (run.getInput(io.slider) as Variant).variant;
      sendCommand(ctx, { SetFaderMuteState: [slider, run.getInput(io.muteState) ? "MutedToX" : "Unmuted"] });
    },
  });
  pkg.createSchema({
    name: "Set Microphone Type",
    type: "exec",
    createIO: ({ io }) => io.dataInput({ id: "micType", name: "Mic Type", type: types.enum(enums.micType) }),
    run: ({ ctx: run, io }) => sendCommand(ctx, { SetMicrophoneType: (run.getInput(io) as Variant).variant }),
  });
  const amountNodes = [
    ["Set Reverb Amount", "Amount (%)", "SetReverbAmount"],
    ["Set Echo Amount", "Amount (%)", "SetEchoAmount"],
    ["Set Pitch Amount", "Amount (%)", "SetPitchAmount"],
    ["Set Gender Amount", "(%)", "SetGenderAmount"],
  ] as const;
  for (const [name, pinName, command] of amountNodes) {
    pkg.createSchema({
      name,
      type: "exec",
      createIO: ({ io }) => io.dataInput({ id: "amount", name: pinName, type: types.int }),
      run: ({ ctx: run, io }) => sendCommand(ctx, { [command]: run.getInput(io) }),
    });
  }
  pkg.createSchema({
    name: "Set FX State",
    type: "exec",
    createIO: ({ io }) => io.dataInput({ id: "state", name: "State", type: types.bool }),
    run: ({ ctx: run, io }) => sendCommand(ctx, { SetFXEnabled: run.getInput(io) }),
  });
  pkg.createSchema({
    name: "Set FX Preset",
    type: "exec",
    createIO: ({ io }) => io.dataInput({ id: "preset", name: "Preset", type: types.enum(enums.presets) }),
    run: ({ ctx: run, io }) => sendCommand(ctx, { SetActiveEffectPreset: (run.getInput(io) as Variant).variant }),
  });
  pkg.createSchema({
    name: "Set Route State",
    type: "exec",
    createIO: ({ io }) => ({
      input: io.dataInput({ id: "input", name: "Input", type: types.enum(enums.inputs) }),
      output: io.dataInput({ id: "output", name: "Output", type: types.enum(enums.outputs) }),
      state: io.dataInput({ id: "state", name: "State", type: types.bool }),
    }),
    run: ({ ctx: run, io }) => {
      const input = (run.getInput(io.input) as Variant).variant;
      const output = (run.getInput(io.output) as Variant).variant;
      sendCommand(ctx, { SetRouter: [input, output, run.getInput(io.state)] });
    },
  });
}
