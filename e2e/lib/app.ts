// Starts the test build of the application under WebKitWebDriver with fresh XDG folders,
// waits for its page, and tears everything down again.
import { spawn, spawnSync } from "node:child_process";
import { mkdtempSync, mkdirSync, writeFileSync } from "node:fs";
import { rm } from "node:fs/promises";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { newSession, type Session } from "./webdriver";
import { stopProcess, stopProcessTree } from "./process";
import { until } from "./until";

export const buildDir = resolve(process.env.KESTROLUNE_BUILD_DIR ?? join(__dirname, "../../build/test"));
export const appBinary = join(buildDir, "native/app/kestrolune");
export const outputDir = resolve(__dirname, "../output");

export async function freePort(): Promise<number> {
  return new Promise((ok, fail) => {
    const server = createServer();
    server.once("error", fail);
    server.listen(0, "127.0.0.1", () => {
      const address = server.address();
      server.close(() => (typeof address === "object" && address ? ok(address.port) : fail(new Error("no port"))));
    });
  });
}

export interface AppFolders {
  root: string;
  data: string;
  config: string;
  cache: string;
}

/**
 * Removes a test's folders. The web view's helper processes may still be writing their caches
 * while they exit, so removal is retried for a few seconds, without blocking the event loop (the
 * retries' waits grow with each try). A folder that outlives them is only a leftover in the
 * temporary directory: it must not replace the outcome of the test that removes it.
 */
export async function removeFolders(folders: AppFolders): Promise<void> {
  try {
    await rm(folders.root, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  } catch (error) {
    console.warn(`Left ${folders.root} behind: ${String(error)}`);
  }
}

export function freshFolders(): AppFolders {
  const root = mkdtempSync(join(tmpdir(), "kestrolune-e2e-"));
  const folders = { root, data: join(root, "data"), config: join(root, "config"), cache: join(root, "cache") };
  for (const dir of [folders.data, folders.config, folders.cache]) mkdirSync(dir, { recursive: true });
  return folders;
}

export interface RunningApp {
  session: Session;
  folders: AppFolders;
  /** The WebKitWebDriver process; the application and its web processes are its descendants. */
  driverPid: number;
  /** Ends the session (the app closes its window and exits) and the driver. */
  stop(): Promise<void>;
  /** Also removes the folders. */
  dispose(): Promise<void>;
}

/**
 * This machine has no sound device, so the web view's media player looks for an output through
 * every audio sink GStreamer has, JACK's among them, and opens a JACK client on the way. JACK is
 * shared by every run on the machine: a hung server or a metadata lock left by a killed run
 * blocks that client, and the sound never starts. Ranked out of the search, the sinks leave the
 * player GStreamer's own stand-in output, which keeps real time, so sounds still end on time.
 */
const quietSoundOutput = {
  GST_PLUGIN_FEATURE_RANK: ["pulsesink", "pipewiresink", "alsasink", "jackaudiosink", "openalsink", "oss4sink", "osssink"]
    .map((sink) => `${sink}:NONE`)
    .join(","),
};

/** The environment an app runs in: its own XDG folders, no session bus, no sound device. */
export function appEnvironment(folders: AppFolders): NodeJS.ProcessEnv {
  return {
    ...process.env,
    XDG_DATA_HOME: folders.data,
    XDG_CONFIG_HOME: folders.config,
    XDG_CACHE_HOME: folders.cache,
    // No session bus here: keep GTK's settings in memory.
    GSETTINGS_BACKEND: "memory",
    // Mesa's shader cache is written by the web process while it exits, racing the clean-up.
    MESA_SHADER_CACHE_DISABLE: "true",
    ...quietSoundOutput,
  };
}

export interface StartOptions {
  folders?: AppFolders;
  env?: Record<string, string>;
  /**
   * Maps service URL prefixes (the keys listed in e2e/standins/README.md) to local stand-ins;
   * the test build hands the map to the page.
   */
  endpoints?: Record<string, string>;
  /** Limits of open files the app starts with (inherited from the driver that starts it). */
  openFiles?: { soft: number; hard: number };
  /**
   * How long one script run through the session (`execute`, `evaluate`) may take before the
   * driver gives up on it; WebDriver's default is 30 s. Benchmarks set what their work needs.
   */
  scriptLimitMs?: number;
  /** The page counts as started when this script returns true (default: loaded, with the host's invoke in place). */
  pageReady?: string;
  /** How long the page may take to be ready. */
  pageLimitMs?: number;
  /** A command prefix the driver, and with it the app, runs under (a JACK server's `enter`). */
  launcher?: string[];
}

const pageLoaded = "return document.readyState === 'complete' && typeof window.__KALIO_INVOKE__ === 'function'";

/**
 * An app ended by SIGKILL while its MIDI watcher opened a JACK client can leave JACK's metadata
 * lock held for good, and every later app's MIDI calls then go unanswered. The script removes
 * that state only when no process has it mapped.
 */
const clearStaleJack = () => spawnSync("bash", [join(__dirname, "../../scripts/clear-stale-jack.sh")], { stdio: "ignore" });

export async function startApp(options: StartOptions = {}): Promise<RunningApp> {
  clearStaleJack();
  const folders = options.folders ?? freshFolders();
  const endpointsEnv: Record<string, string> = {};
  if (options.endpoints) {
    const file = join(folders.root, "test-endpoints.json");
    writeFileSync(file, JSON.stringify(options.endpoints));
    endpointsEnv.KESTROLUNE_TEST_ENDPOINTS = file;
  }
  const port = await freePort();
  const env = { ...appEnvironment(folders), ...endpointsEnv, ...options.env };
  const driverArgs = ["WebKitWebDriver", `--port=${port}`, "--host=127.0.0.1"];
  const limits = options.openFiles;
  const command = [...(options.launcher ?? []), ...(limits ? ["prlimit", `--nofile=${limits.soft}:${limits.hard}`] : []), ...driverArgs];
  const driver = spawn(command[0]!, command.slice(1), { env, stdio: ["ignore", "ignore", "pipe"] });
  let driverLog = "";
  driver.stderr?.on("data", (d: Buffer) => (driverLog += d.toString()));
  const base = `http://127.0.0.1:${port}`;
  try {
    await until(async () => (await fetch(`${base}/status`)).ok, Boolean, "WebKitWebDriver", 20_000);
    const session = await newSession(base, { "webkitgtk:browserOptions": { binary: appBinary, args: [] } });
    if (options.scriptLimitMs !== undefined) await session.command("POST", "/timeouts", { script: options.scriptLimitMs });
    await until(() => session.execute<boolean>(options.pageReady ?? pageLoaded), Boolean, "the page", options.pageLimitMs ?? 20_000);
    const stop = async () => {
      if (await session.delete()) {
        // The app has closed; its web processes may still be writing what the page stored, so
        // only the driver is stopped.
        await stopProcess(driver);
      } else {
        console.warn("The driver did not end its session in time; the app is stopped by signal.");
        await stopProcessTree(driver);
      }
    };
    return {
      session,
      folders,
      driverPid: driver.pid ?? 0,
      stop,
      dispose: async () => {
        await stop();
        await removeFolders(folders);
      },
    };
  } catch (e) {
    // Whatever this start launched (the app and its web processes, children of the driver)
    // must not outlive it and load the rest of the run.
    await stopProcessTree(driver);
    throw new Error(`${String(e)}\n${driverLog}`);
  }
}

export async function saveScreenshot(session: Session, name: string): Promise<string> {
  mkdirSync(outputDir, { recursive: true });
  const file = join(outputDir, `${name}.png`);
  writeFileSync(file, await session.screenshotPng());
  return file;
}
