// A private JACK server ("jackd -d dummy") and devices played by JACK's example clients,
// for the MIDI tests of the running application.
import { spawn, spawnSync } from "node:child_process";
import { openSync, readFileSync, rmSync, writeFileSync, closeSync } from "node:fs";
import { stopProcess } from "./process";

export interface JackServer {
  name: string;
  /** The environment a JACK client needs to reach this server. */
  env: Record<string, string>;
  stop(): Promise<void>;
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
  for (let i = 0; i < 4; i++) {
    const name = `kl-e2e-midi-${i}`;
    const release = claim(name);
    if (!release) continue;
    const env = { JACK_DEFAULT_SERVER: name, JACK_NO_AUDIO_RESERVATION: "1" };
    const server = spawn("jackd", ["-t", "5000", "-n", name, "-d", "dummy", "-r", "48000", "-p", "512"], {
      env: { ...process.env, ...env },
      stdio: "ignore",
    });
    // jack_wait's own limit does not hold when another run's server of this name hangs; it
    // blocks this process meanwhile, so it gets a hard limit too.
    const ready = spawnSync("jack_wait", ["-s", name, "-w", "-t", "10"], { env: { ...process.env, ...env }, timeout: 15_000 });
    // A server of this name from another run answers while ours exits: not ours.
    await new Promise((r) => setTimeout(r, 200));
    if (ready.status === 0 && server.exitCode === null)
      return {
        name,
        env,
        stop: async () => {
          await stopProcess(server);
          release();
        },
      };
    await stopProcess(server);
    release();
  }
  throw new Error("no JACK server could be started");
}

/** A JACK client run for the test; its standard output is collected line by line. */
export interface Device {
  output(): string;
  stop(): Promise<void>;
}

export function startDevice(server: JackServer, command: string[]): Device {
  // stdbuf: the example clients write through a buffer that would hold their lines back.
  const child = spawn("stdbuf", ["-oL", ...command], {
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
