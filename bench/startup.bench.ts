// Start-up: from process launch to the page's load, for the application (test build,
// which reports its load on standard output when asked) against a minimal WebKitGTK
// program that loads one static page of the same size from a file. Runs alternate, each
// with fresh data folders; the ratio of medians is printed.
import { it } from "vitest";
import { execFileSync, spawn } from "node:child_process";
import { cpSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { appBinary, freshFolders } from "../e2e/lib/app";
import { median } from "./stats";

const outDir = resolve(__dirname, "output");

function buildBaseline(): string {
  mkdirSync(outDir, { recursive: true });
  const exe = join(outDir, "minimal_webview");
  const flags = execFileSync("pkg-config", ["--cflags", "--libs", "webkit2gtk-4.1", "gtk+-3.0"], { encoding: "utf8" }).trim().split(/\s+/);
  execFileSync("cc", ["-O2", "-o", exe, join(__dirname, "native/minimal_webview.c"), ...flags]);
  return exe;
}

function timeToLoad(exe: string, args: string[]): Promise<number> {
  const folders = freshFolders();
  return new Promise((ok, fail) => {
    const start = process.hrtime.bigint();
    const child = spawn(exe, args, {
      env: {
        ...process.env,
        KESTROLUNE_REPORT_LOAD: "1",
        XDG_DATA_HOME: folders.data,
        XDG_CONFIG_HOME: folders.config,
        XDG_CACHE_HOME: folders.cache,
      },
      stdio: ["ignore", "pipe", "ignore"],
    });
    const timer = setTimeout(() => {
      child.kill("SIGKILL");
      fail(new Error(`${exe} did not load in time`));
    }, 30_000);
    child.stdout.on("data", (d: Buffer) => {
      if (!d.toString().includes("load-finished")) return;
      const ms = Number(process.hrtime.bigint() - start) / 1e6;
      clearTimeout(timer);
      child.once("exit", () => ok(ms));
      child.kill("SIGTERM");
    });
  });
}

it("start-up to the page's load against a minimal WebKitGTK program", async () => {
  const baseline = buildBaseline();
  // The baseline page: the application's built page, loaded from files.
  const dist = resolve(__dirname, "../web/desktop/dist");
  const page = join(outDir, "page");
  cpSync(dist, page, { recursive: true });
  // Relative asset paths so that the page loads from a file: URL.
  const html = readFileSync(join(page, "index.html"), "utf8").replaceAll('="/assets/', '="./assets/');
  writeFileSync(join(page, "index.html"), html);
  const url = `file://${join(page, "index.html")}`;

  const app: number[] = [];
  const base: number[] = [];
  await timeToLoad(appBinary, []);
  await timeToLoad(baseline, [url]);
  for (let i = 0; i < 10; i++) {
    app.push(await timeToLoad(appBinary, []));
    base.push(await timeToLoad(baseline, [url]));
  }
  const a = median(app);
  const b = median(base);
  console.log(
    `start-up to load: application median ${a.toFixed(0)} ms; minimal program median ${b.toFixed(0)} ms; ` +
      `ratio ${(a / b).toFixed(2)} (goal at most 1.5; ${app.length} runs each)`,
  );
});
