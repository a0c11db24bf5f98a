// A test-only watch on the running page's media elements: every element the page asks to
// play, when it was asked and when it played, and the longest gap between 10 ms timer ticks
// (the page's main thread held up) from the ask until a second after it played.
import type { RunningApp } from "./app";
import { closeSync, openSync, writeSync } from "node:fs";

const watchScript = `
  if (window.__sounds) return;
  window.__sounds = [];
  let last = performance.now();
  setInterval(() => {
    const now = performance.now();
    for (const s of window.__sounds)
      if (s.playing === null || now - s.playing < 1000) s.stall = Math.max(s.stall, now - last - 10);
    last = now;
  }, 10);
  const play = HTMLMediaElement.prototype.play;
  HTMLMediaElement.prototype.play = function () {
    const entry = { element: this, asked: performance.now(), playing: null, error: null, failed: null, stall: 0 };
    window.__sounds.push(entry);
    this.addEventListener("playing", () => (entry.playing ??= performance.now()));
    this.addEventListener("error", () => {
      entry.error = this.error && this.error.code;
      entry.failed ??= performance.now();
    });
    return play.call(this);
  };`;

export interface SoundState {
  src: string;
  /** From the call to play() to the "playing" event; null until it plays. */
  startMs: number | null;
  /** The media error code, if any. */
  error: number | null;
  /** From the call to play() to the "error" event; null unless it failed. */
  errorMs: number | null;
  currentTime: number;
  duration: number;
  /** The page's longest unresponsive interval while the sound started. */
  stallMs: number;
}

export function watchSounds(app: RunningApp): Promise<unknown> {
  return app.session.execute(watchScript);
}

/** Every sound the page was asked to play since the watch began, in order. */
export function watchedSounds(app: RunningApp): Promise<SoundState[]> {
  return app.session.execute<SoundState[]>(
    `return window.__sounds.map((s) => ({ src: s.element.src, startMs: s.playing === null ? null : s.playing - s.asked,
      error: s.error, errorMs: s.failed === null ? null : s.failed - s.asked, currentTime: s.element.currentTime, duration: s.element.duration, stallMs: s.stall }))`,
  );
}

/** A 16-bit stereo 44.1 kHz WAV of `size` bytes: a real header over holes (silence, no disk space). */
export function writeSparseWav(path: string, size: number): void {
  const header = Buffer.alloc(44);
  header.write("RIFF", 0);
  header.writeUInt32LE(size - 8, 4);
  header.write("WAVEfmt ", 8);
  header.writeUInt32LE(16, 16);
  header.writeUInt16LE(1, 20); // PCM
  header.writeUInt16LE(2, 22);
  header.writeUInt32LE(44100, 24);
  header.writeUInt32LE(44100 * 4, 28);
  header.writeUInt16LE(4, 32);
  header.writeUInt16LE(16, 34);
  header.write("data", 36);
  header.writeUInt32LE(size - 44, 40);
  const fd = openSync(path, "w");
  writeSync(fd, header, 0, header.length, 0);
  writeSync(fd, Buffer.alloc(4), 0, 4, size - 4);
  closeSync(fd);
}
