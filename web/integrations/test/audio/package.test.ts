import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { types } from "@kestrolune/engine";
import { createAudioPackage } from "../../src/audio";
import { createGraphHarness, pinsOf, settle } from "../support/graphHarness";

// Every element the package starts and every one it pauses, in order; playback itself is the page's.
let started: HTMLMediaElement[];
let paused: HTMLMediaElement[];
let playResult: () => Promise<void>;

beforeEach(() => {
  started = [];
  paused = [];
  playResult = () => Promise.resolve();
  vi.spyOn(HTMLMediaElement.prototype, "play").mockImplementation(function (this: HTMLMediaElement) {
    started.push(this);
    return playResult();
  });
  vi.spyOn(HTMLMediaElement.prototype, "pause").mockImplementation(function (this: HTMLMediaElement) {
    paused.push(this);
  });
});
afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

function audio() {
  const h = createGraphHarness(() => createAudioPackage({ prepareURL: (path) => `asset://localhost/${encodeURIComponent(path)}` }));
  const stopped = h.place("Audio Stopped Playing");
  h.onExec(stopped, "exec", { id: "id", type: types.string });
  const play = async (file: string, id: string, volume = 100) => {
    const run = await h.run(h.place("Play Audio File", { file, id, volume }));
    await settle();
    return run;
  };
  const stop = (id: string) => h.run(h.place("Stop Audio", { id }));
  return { ...h, play, stop };
}

const end = (element: HTMLMediaElement) => element.dispatchEvent(new Event("ended"));

describe("Audio", () => {
  it("declares its five nodes with their pins", () => {
    const h = audio();
    expect([...h.pkg.schemas.keys()]).toEqual([
      "Play Audio File",
      "Audio Stopped Playing",
      "Stop Audio",
      "Set Audio Volume",
      "Stop All Audio",
    ]);
    expect(pinsOf(h.place("Play Audio File"))).toEqual({
      inputs: [
        ["exec", null],
        ["file", "File Location"],
        ["id", "ID"],
        ["volume", "Volume"],
      ],
      outputs: [
        ["exec", null],
        ["idOut", "ID"],
      ],
    });
    expect(pinsOf(h.place("Audio Stopped Playing"))).toEqual({
      inputs: [],
      outputs: [
        ["exec", ""],
        ["id", "ID"],
      ],
    });
    expect(pinsOf(h.place("Set Audio Volume")).inputs).toEqual([
      ["exec", null],
      ["id", "Reference ID"],
      ["volume", null],
    ]);
  });

  it("plays a local file from the host's URL at the given volume and tells its end once", async () => {
    const h = audio();
    const run = await h.play("/sounds/a b.wav", "x", 50);
    expect(run.output("idOut")).toBe("x");
    expect(started).toHaveLength(1);
    // The element reads the file itself; the page never loads it.
    expect(started[0].src).toBe("asset://localhost/%2Fsounds%2Fa%20b.wav");
    expect(started[0].volume).toBe(0.5);
    end(started[0]);
    await settle();
    expect(h.fired).toEqual([{ output: "exec", value: "x" }]);
    // The entry went with the end: stopping the ID does nothing now.
    await h.stop("x");
    await settle();
    expect(h.fired).toHaveLength(1);
  });

  it("Stop Audio pauses the sound and tells it at once; the entry stays", async () => {
    const h = audio();
    await h.play("/a.wav", "x");
    await h.stop("x");
    await settle();
    expect(paused).toHaveLength(1);
    expect(paused[0]).toBe(started[0]);
    expect(h.fired).toEqual([{ output: "exec", value: "x" }]);
    await h.stop("x");
    await settle();
    expect(h.fired).toHaveLength(2);
  });

  it("plays web addresses untracked: no stop by ID, no end told", async () => {
    const h = audio();
    await h.play("https://example.test/a.mp3", "y", 20);
    expect(started[0].src).toBe("https://example.test/a.mp3");
    await h.stop("y");
    await h.run(h.place("Stop All Audio"));
    end(started[0]);
    await settle();
    expect(paused).toHaveLength(0);
    expect(h.fired).toEqual([]);
  });

  it("a replaced sound's end is told but leaves the newer sound under its ID stoppable", async () => {
    const h = audio();
    await h.play("/first.wav", "x");
    await h.play("/second.wav", "x");
    end(started[0]);
    await settle();
    expect(h.fired).toEqual([{ output: "exec", value: "x" }]);
    await h.stop("x");
    await settle();
    expect(paused).toHaveLength(1);
    expect(paused[0]).toBe(started[1]);
    expect(h.fired).toEqual([
      { output: "exec", value: "x" },
      { output: "exec", value: "x" },
    ]);
  });

  it("refuses a volume outside 0 to 100 after setting the ID output, starting nothing", async () => {
    const h = audio();
    const node = h.place("Play Audio File", { file: "/a.wav", id: "x", volume: 150 });
    const { ExecutionContext } = await import("@kestrolune/engine");
    const context = new ExecutionContext(node);
    await expect(context.execNode(node)).rejects.toThrow(/volume/i);
    expect(context.data.get(node.output("idOut") as never)).toBe("x");
    expect(started).toEqual([]);
    await h.stop("x");
    await settle();
    expect(h.fired).toEqual([]);
  });

  it("a file that cannot be played does not fail the node", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    playResult = () => Promise.reject(new DOMException("unsupported", "NotSupportedError"));
    const h = audio();
    await expect(h.play("/missing.wav", "x")).resolves.toBeDefined();
    await expect(h.play("/a.wav", "y")).resolves.toBeDefined();
    await settle();
    expect(warn).toHaveBeenCalledTimes(2);
    expect(started).toHaveLength(2);
  });

  it("sets the volume of, and stops, every sound in the table", async () => {
    const h = audio();
    await h.play("/a.wav", "a");
    await h.play("/b.wav", "b");
    await h.run(h.place("Set Audio Volume", { id: "b", volume: 25 }));
    await h.run(h.place("Set Audio Volume", { id: "nobody", volume: 25 }));
    expect(started.map((e) => e.volume)).toEqual([1, 0.25]);
    await h.run(h.place("Stop All Audio"));
    await settle();
    expect(paused).toHaveLength(2);
    expect(new Set(paused)).toEqual(new Set(started));
    expect(h.fired).toEqual([]);
  });
});
