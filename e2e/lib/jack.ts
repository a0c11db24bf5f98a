// A private JACK server ("jackd -d dummy") and devices played by JACK's example clients,
// for the MIDI tests of the running application.
import { spawn, spawnSync, type ChildProcess } from "node:child_process";

export interface JackServer {
  name: string;
  /** The environment a JACK client needs to reach this server. */
  env: Record<string, string>;
  stop(): Promise<void>;
}

function stop(child: ChildProcess): Promise<void> {
  return new Promise((done) => {
    if (child.exitCode !== null || child.signalCode !== null) return done();
    const timer = setTimeout(() => child.kill("SIGKILL"), 3000);
    child.once("exit", () => {
      clearTimeout(timer);
      done();
    });
    child.kill("SIGTERM");
  });
}

// JACK keeps a machine-wide table of a few server slots and frees the slot of a server
// that died only when a server of the same name starts: names come from a small pool, and
// a name in use makes jackd exit at once, so the next one is tried.
export async function startJack(): Promise<JackServer> {
  for (let i = 0; i < 4; i++) {
    const name = `kl-e2e-midi-${i}`;
    const env = { JACK_DEFAULT_SERVER: name, JACK_NO_AUDIO_RESERVATION: "1" };
    const server = spawn("jackd", ["-t", "5000", "-n", name, "-d", "dummy", "-r", "48000", "-p", "512"], {
      env: { ...process.env, ...env },
      stdio: "ignore",
    });
    const ready = spawnSync("jack_wait", ["-s", name, "-w", "-t", "10"], { env: { ...process.env, ...env } });
    // A server of this name from another run answers while ours exits: not ours.
    await new Promise((r) => setTimeout(r, 200));
    if (ready.status === 0 && server.exitCode === null) return { name, env, stop: () => stop(server) };
    await stop(server);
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
  return { output: () => output, stop: () => stop(child) };
}
