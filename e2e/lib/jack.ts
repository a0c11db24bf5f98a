// A private JACK server ("jackd -d dummy") and devices played by JACK's example clients,
// for the MIDI tests of the running application.
import { spawn, spawnSync, type ChildProcess } from "node:child_process";
import { openSync, readFileSync, rmSync, writeFileSync, closeSync } from "node:fs";
import { join } from "node:path";
import { stopProcess } from "./process";

export interface JackServer {
  name: string;
  /** The environment a JACK client needs to reach this server. */
  env: Record<string, string>;
  /** The command prefix under which a JACK client reaches this server (see startSandbox). */
  enter: string[];
  /** Stops the server's process (SIGSTOP), as a server that hangs, and lets it go on (SIGCONT). */
  pause(): void;
  resume(): void;
  stop(): Promise<void>;
}

/**
 * Every JACK server and client of a user shares state in /dev/shm (the port metadata database,
 * the server registry) and a System V semaphore: a process that left it locked (stopped, or
 * killed while it held a lock) hangs every JACK process of the user, whatever its server's
 * name. Where the tests may (as root), their server, devices and app run in mount and IPC
 * namespaces of their own with an empty /dev/shm: a holder process keeps them, the others
 * join them through `enter`. Answers why not otherwise.
 */
async function startSandbox(): Promise<{ enter: string[]; stop(): Promise<void> } | string> {
  if (process.getuid?.() !== 0) return "joining namespaces needs root";
  const holder = spawn(
    "unshare",
    [
      "--mount",
      "--ipc",
      "--propagation",
      "private",
      "--",
      "sh",
      "-c",
      "mount -t tmpfs -o mode=1777 kl-jack-shm /dev/shm && echo ready && exec sleep infinity",
    ],
    { stdio: ["ignore", "pipe", "pipe"] },
  );
  let errors = "";
  holder.stderr?.on("data", (d: Buffer) => (errors += d.toString()));
  const ready = await new Promise<boolean>((done) => {
    holder.stdout?.on("data", (d: Buffer) => d.toString().includes("ready") && done(true));
    holder.once("exit", () => done(false));
    holder.once("error", () => done(false));
  });
  if (!ready) {
    await stopProcess(holder);
    return `unshare: ${errors.trim() || "failed"}`;
  }
  return { enter: ["nsenter", `--target=${holder.pid}`, "--mount", "--ipc", "--"], stop: () => stopProcess(holder) };
}

/** What holds the user's shared JACK state now, one line each (scripts/describe-jack-state.sh). */
function describeSharedJackState(): string {
  const script = join(__dirname, "../../scripts/describe-jack-state.sh");
  return spawnSync("bash", [script], { encoding: "utf8", timeout: 30_000 }).stdout ?? "";
}

// JACK keeps a machine-wide table of a few server slots and frees the slot of a server
// that died only when a server of the same name starts: names come from a small pool, and
// a name in use makes jackd exit at once, so the next one is tried.
// Test runs of other checkouts on this machine use the same names: a name is claimed with a
// file naming the claiming process, and a claim whose process has gone is taken over.
function claim(name: string): (() => void) | undefined {
  const path = `/tmp/kestrolune-${name}.claim`;
  for (let attempt = 0; attempt < 2; attempt++) {
    try {
      const fd = openSync(path, "wx");
      writeFileSync(fd, String(process.pid));
      closeSync(fd);
      return () => rmSync(path, { force: true });
    } catch {
      const owner = Number(readFileSync(path, "utf8") || "0");
      try {
        if (owner > 0) process.kill(owner, 0);
        if (owner > 0) return undefined; // alive: taken
      } catch {
        // its process has gone
      }
      rmSync(path, { force: true });
    }
  }
  return undefined;
}

export async function startJack(): Promise<JackServer> {
  const sandbox = await startSandbox();
  const enter = typeof sandbox === "string" ? [] : sandbox.enter;
  const leaveSandbox = async () => {
    if (typeof sandbox !== "string") await sandbox.stop();
  };
  for (let i = 0; i < 4; i++) {
    const name = `kl-e2e-midi-${i}`;
    const release = claim(name);
    if (!release) continue;
    const env = { JACK_DEFAULT_SERVER: name, JACK_NO_AUDIO_RESERVATION: "1" };
    const run = (command: string[]) => [...enter, ...command];
    const [jackd, ...jackdArgs] = run(["jackd", "-t", "5000", "-n", name, "-d", "dummy", "-r", "48000", "-p", "512"]);
    const server = spawn(jackd!, jackdArgs, { env: { ...process.env, ...env }, stdio: "ignore" });
    // jack_wait's own limit does not hold when JACK's shared state is held; it blocks this
    // process meanwhile, so it gets a hard limit too.
    const [wait, ...waitArgs] = run(["jack_wait", "-s", name, "-w", "-t", "10"]);
    const ready = spawnSync(wait!, waitArgs, { env: { ...process.env, ...env }, timeout: 15_000 });
    // A server of this name from another run answers while ours exits: not ours.
    await new Promise((r) => setTimeout(r, 200));
    if (ready.status === 0 && server.exitCode === null)
      return {
        name,
        env,
        enter,
        pause: () => signal(server, "SIGSTOP"),
        resume: () => signal(server, "SIGCONT"),
        stop: async () => {
          signal(server, "SIGCONT");
          await stopProcess(server);
          release();
          await leaveSandbox();
        },
      };
    // A server whose name is taken exits at once; one that neither exits nor answers is held.
    const held = server.exitCode === null && server.signalCode === null;
    await stopProcess(server);
    release();
    if (held) {
      await leaveSandbox();
      const why = typeof sandbox === "string" ? sandbox : "in a sandbox of its own";
      throw new Error(
        `JACK does not answer: another process of this user holds JACK's shared state, and the tests cannot keep away from it here (${why}). What holds it:\n${describeSharedJackState()}`,
      );
    }
  }
  await leaveSandbox();
  throw new Error("no JACK server could be started");
}

function signal(child: ChildProcess, name: NodeJS.Signals): void {
  if (child.exitCode === null && child.signalCode === null) child.kill(name);
}

/** A JACK client run for the test; its standard output is collected line by line. */
export interface Device {
  output(): string;
  stop(): Promise<void>;
}

export function startDevice(server: JackServer, command: string[]): Device {
  // stdbuf: the example clients write through a buffer that would hold their lines back.
  const [program, ...args] = [...server.enter, "stdbuf", "-oL", ...command];
  const child = spawn(program!, args, {
    env: { ...process.env, ...server.env },
    stdio: ["ignore", "pipe", "ignore"],
  });
  let output = "";
  child.stdout?.on("data", (d: Buffer) => (output += d.toString()));
  return { output: () => output, stop: () => stopProcess(child) };
}

/**
 * The MIDI tests' two devices: a sequencer that plays note 60 over and over (an input of the
 * app, "kl-seq:out") and a monitor that prints what it receives ("midi-monitor:input").
 */
export function startNoteDevices(server: JackServer): { sequencer: Device; monitor: Device } {
  return {
    sequencer: startDevice(server, ["jack_midiseq", "kl-seq", "24000", "0", "60", "12000"]),
    monitor: startDevice(server, ["jack_midi_dump", "-a"]),
  };
}
