// Debian's OBS Studio, started headless on the test display with its WebSocket server on a free
// port behind a password. Its configuration is written before it starts: the WebSocket settings
// live in the [OBSWebSocket] section of global.ini under $XDG_CONFIG_HOME/obs-studio. Every
// download OBS attempts at start goes to a closed local proxy, so no traffic leaves the machine.
import { spawn, type ChildProcess } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { connect } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { freePort } from "./app";
import { stopProcess } from "./process";
import { until } from "./until";

export const obsBinary = "/usr/bin/obs";

export interface RealObs {
  url: string;
  password: string;
  /** Stops OBS; its configuration and scenes stay for `start`. */
  stop(): Promise<void>;
  /** Starts it again on the same port; resolves when the port accepts connections. */
  start(): Promise<void>;
  /** Stops it for good and removes its folders. */
  dispose(): Promise<void>;
}

function globalIni(port: number, password: string): string {
  return [
    "[General]",
    // Marks the first-run wizard as done.
    "FirstRun=true",
    "",
    "[Basic]",
    "ConfigOnNewProfile=false",
    "",
    "[OBSWebSocket]",
    "FirstLoad=false",
    "ServerEnabled=true",
    `ServerPort=${port}`,
    "AlertsEnabled=false",
    "AuthRequired=true",
    `ServerPassword=${password}`,
    "",
  ].join("\n");
}

function portAccepts(port: number): Promise<boolean> {
  return new Promise((resolve) => {
    const socket = connect(port, "127.0.0.1");
    socket.once("connect", () => {
      socket.destroy();
      resolve(true);
    });
    socket.once("error", () => resolve(false));
  });
}

/** Starts OBS, or says why it cannot run here. */
export async function startObs(): Promise<RealObs | { unavailable: string }> {
  if (!existsSync(obsBinary)) return { unavailable: `${obsBinary} is not installed` };
  if (!process.env.DISPLAY) return { unavailable: "no X display" };
  const root = mkdtempSync(join(tmpdir(), "kestrolune-obs-"));
  const config = join(root, "config");
  mkdirSync(join(config, "obs-studio"), { recursive: true });
  const port = await freePort();
  const password = `pw-${Math.random().toString(36).slice(2)}`;
  writeFileSync(join(config, "obs-studio", "global.ini"), globalIni(port, password));
  const logFile = join(root, "obs.log");
  let child: ChildProcess | undefined;
  let log = "";

  const start = async () => {
    log = "";
    child = spawn(obsBinary, ["--multi", "--disable-missing-files-check", "--minimize-to-tray"], {
      cwd: root,
      env: {
        ...process.env,
        HOME: root,
        XDG_CONFIG_HOME: config,
        http_proxy: "http://127.0.0.1:9",
        https_proxy: "http://127.0.0.1:9",
        HTTP_PROXY: "http://127.0.0.1:9",
        HTTPS_PROXY: "http://127.0.0.1:9",
        no_proxy: "",
        LIBGL_ALWAYS_SOFTWARE: "1",
      },
      stdio: ["ignore", "pipe", "pipe"],
    });
    const keep = (chunk: Buffer) => {
      log += chunk.toString();
      writeFileSync(logFile, log);
    };
    child.stdout!.on("data", keep);
    child.stderr!.on("data", keep);
    const started = child;
    const state = await until(
      async () =>
        started.exitCode !== null || started.signalCode !== null
          ? "exited"
          : log.includes("Server started successfully") && (await portAccepts(port))
            ? "listening"
            : "starting",
      (state) => state !== "starting",
      "OBS to open its WebSocket port",
      60_000,
      200,
    ).catch(() => {
      throw new Error(`OBS did not open its WebSocket port: ${log.slice(-2000)}`);
    });
    if (state === "exited") throw new Error(`OBS exited: ${log.slice(-2000)}`);
  };
  const stop = async () => {
    if (child) await stopProcess(child);
    child = undefined;
  };

  try {
    await start();
  } catch (error) {
    await stop();
    rmSync(root, { recursive: true, force: true });
    return { unavailable: error instanceof Error ? error.message : String(error) };
  }
  return {
    url: `ws://127.0.0.1:${port}`,
    password,
    stop,
    start,
    dispose: async () => {
      await stop();
      rmSync(root, { recursive: true, force: true });
    },
  };
}
