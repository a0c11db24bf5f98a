// The "Audio" package: plays sound files in the page. Sounds from local files are kept by
// ID so that graphs can stop them, change their volume and hear when they end.
import { Package, types } from "@kestrolune/engine";
import { createPlayingTable } from "./playingTable";
import { Sound } from "./sound";

export interface AudioHost {
  /** A URL the page can load for a local path. */
  prepareURL(path: string): string;
}

export const audioStoppedEvent = "AudioStopped";

export function createAudioPackage(host: AudioHost): Package {
  const pkg = new Package({ name: "Audio" });
  const playing = createPlayingTable<Sound>();
  const emitStopped = (id: string) => pkg.emitEvent({ name: audioStoppedEvent, data: { id } });

  pkg.createSchema({
    name: "Play Audio File",
    type: "exec",
    createIO: ({ io }) => ({
      file: io.dataInput({ id: "file", name: "File Location", type: types.string }),
      id: io.dataInput({ id: "id", name: "ID", type: types.string }),
      volume: io.dataInput({ id: "volume", name: "Volume", type: types.int }),
      idOut: io.dataOutput({ id: "idOut", name: "ID", type: types.string }),
    }),
    run: ({ ctx, io }) => {
      const id = ctx.getInput(io.id);
      ctx.setOutput(io.idOut, id);
      const file = ctx.getInput(io.file);
      const volume = ctx.getInput(io.volume);
      // Web addresses play untracked: nothing stops them by ID and their end is not told.
      if (file.startsWith("http")) {
        new Sound(volume).play(file);
        return;
      }
      const sound = new Sound(volume);
      sound.element.addEventListener("ended", () => {
        emitStopped(id);
        playing.removeOwn(id, sound);
      });
      playing.set(id, sound);
      sound.play(host.prepareURL(file));
    },
  });

  pkg.createEventSchema({
    name: "Audio Stopped Playing",
    event: audioStoppedEvent,
    createIO: ({ io }) => ({
      exec: io.execOutput({ id: "exec", name: "" }),
      id: io.dataOutput({ id: "id", name: "ID", type: types.string }),
    }),
    run: ({ ctx, io, data }) => {
      ctx.setOutput(io.id, (data as { id: string }).id);
      return ctx.exec(io.exec);
    },
  });

  pkg.createSchema({
    name: "Stop Audio",
    type: "exec",
    createIO: ({ io }) => io.dataInput({ id: "id", name: "Reference ID", type: types.string }),
    run: ({ ctx, io }) => {
      const id = ctx.getInput(io);
      const sound = playing.get(id);
      if (sound === undefined) return;
      sound.stop();
      emitStopped(id);
    },
  });

  pkg.createSchema({
    name: "Set Audio Volume",
    type: "exec",
    createIO: ({ io }) => ({
      id: io.dataInput({ id: "id", name: "Reference ID", type: types.string }),
      volume: io.dataInput({ id: "volume", type: types.int }),
    }),
    run: ({ ctx, io }) => {
      const sound = playing.get(ctx.getInput(io.id));
      if (sound !== undefined) sound.element.volume = ctx.getInput(io.volume) / 100;
    },
  });

  pkg.createSchema({
    name: "Stop All Audio",
    type: "exec",
    createIO: () => undefined,
    run: () => {
      for (const sound of playing.all()) sound.stop();
    },
  });

  return pkg;
}
