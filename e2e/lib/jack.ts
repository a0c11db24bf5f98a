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

export async function startJack(): Promise<JackServer> {
  const name = `kl-e2e-midi-${process.pid}`;
  const env = { JACK_DEFAULT_SERVER: name, JACK_NO_AUDIO_RESERVATION: "1" };
  const server = spawn(
    "jackd",
    ["--no-realtime", "-t", "5000", "-n", name, "-d", "dummy", "-r", "48000", "-p", "512"],
    { env: { ...process.env, ...env }, stdio: "ignore" },
  );
  const ready = spawnSync("jack_wait", ["-s", name, "-w", "-t", "10"], { env: { ...process.env, ...env } });
  if (ready.status !== 0) {
    await stop(server);
    throw new Error(`jackd ${name} did not start`);
  }
  return { name, env, stop: () => stop(server) };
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
