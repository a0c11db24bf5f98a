// The tests' own view of the X display's keyboard, independent of the application: a small
// program that records every key event with RECORD and injects keys with XTest.
import { spawn, type ChildProcess } from "node:child_process";
import { join } from "node:path";
import { buildDir } from "./app";
import { until } from "./until";

export interface KeyProbe {
  /** Every key event seen since the probe started, as "down NAME" / "up NAME" (keysym names). */
  events(): string[];
  /** Presses and releases a key, by keysym name ("a", "Return"). */
  tap(keysym: string): void;
  /** Presses or releases a key, by keysym name ("a", "Shift_L"). */
  press(keysym: string): void;
  release(keysym: string): void;
  /** Gives the keyboard to an X window (an id as xwininfo shows it), or to no window ("none"). */
  focus(window: string): void;
  stop(): Promise<void>;
}

export async function startKeyProbe(): Promise<KeyProbe> {
  const child: ChildProcess = spawn(join(buildDir, "native/plugins/kb-mouse/kb_mouse_x11_key_probe"), [], {
    stdio: ["pipe", "pipe", "inherit"],
  });
  const lines: string[] = [];
  let partial = "";
  child.stdout!.on("data", (d: Buffer) => {
    const parts = (partial + d.toString()).split("\n");
    partial = parts.pop()!;
    lines.push(...parts);
  });
  const ready = await until(
    () => (lines.includes("ready") ? true : child.exitCode !== null ? false : undefined),
    (state) => state !== undefined,
    "the key probe to start",
    10_000,
    20,
  ).catch(() => false);
  if (!ready) throw new Error("the key probe did not start");
  return {
    events: () => lines.filter((line) => line.startsWith("down ") || line.startsWith("up ")),
    tap: (keysym) => void child.stdin!.write(`tap ${keysym}\n`),
    press: (keysym) => void child.stdin!.write(`press ${keysym}\n`),
    release: (keysym) => void child.stdin!.write(`release ${keysym}\n`),
    focus: (window) => void child.stdin!.write(`focus ${window}\n`),
    stop: () =>
      new Promise((done) => {
        if (child.exitCode !== null) return done();
        const timer = setTimeout(() => child.kill("SIGKILL"), 3000);
        child.once("exit", () => {
          clearTimeout(timer);
          done();
        });
        child.stdin!.end();
      }),
  };
}
