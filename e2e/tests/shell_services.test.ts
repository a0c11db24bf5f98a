import { afterAll, beforeAll, describe, expect, it } from "vitest";
import {
  chmodSync,
  existsSync,
  lstatSync,
  mkdirSync,
  mkdtempSync,
  readdirSync,
  readFileSync,
  statSync,
  symlinkSync,
  writeFileSync,
} from "node:fs";
import { join } from "node:path";
import { freshFolders, saveScreenshot, startApp, type AppFolders, type RunningApp } from "../lib/app";
import { until } from "../lib/until";
import { moduleCall, pluginCall } from "../lib/page";
import { PageRejection } from "../lib/webdriver";

let folders: AppFolders;
let app: RunningApp;
let openedLog: string;

// A stand-in for the system browser, registered as the default handler of http(s),
// mailto: and tel: through XDG mimeapps in the test's own folders. It notes each address, and
// the environment it was started with (and the address, as OPENED) in the file beside the log.
function registerFakeBrowser(f: AppFolders): string {
  const log = join(f.root, "opened.txt");
  const script = join(f.root, "fake-browser.sh");
  writeFileSync(
    script,
    `#!/bin/sh\nprintf '%s\\n' "$1" >> '${log}'\nOPENED="$1" env -0 > '${log}.env.part' && mv '${log}.env.part' '${log}.env'\n`,
  );
  chmodSync(script, 0o755);
  mkdirSync(join(f.data, "applications"), { recursive: true });
  writeFileSync(
    join(f.data, "applications", "fake-browser.desktop"),
    `[Desktop Entry]\nType=Application\nName=Fake Browser\nExec=${script} %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;x-scheme-handler/tel;\n`,
  );
  const handlers = ["http", "https", "mailto", "tel", "file", "ftp"].map((s) => `x-scheme-handler/${s}=fake-browser.desktop`).join("\n");
  writeFileSync(join(f.config, "mimeapps.list"), `[Default Applications]\n${handlers}\n`);
  return log;
}

async function call(module: string, message: Record<string, unknown>): Promise<unknown> {
  return app.session.evaluate(moduleCall, module, message);
}

async function rejected(module: string, message: Record<string, unknown>): Promise<unknown> {
  try {
    await call(module, message);
  } catch (e) {
    if (e instanceof PageRejection) return e.reason;
    throw e;
  }
  throw new Error("resolved");
}

beforeAll(async () => {
  folders = freshFolders();
  openedLog = registerFakeBrowser(folders);
  app = await startApp({ folders });
});

afterAll(async () => {
  await app?.dispose();
});

describe("dialogs", () => {
  it("answer with a path, a list, null, or true for Yes", async () => {
    const answer = (accept: boolean, paths: string[] = []) => app.session.evaluate(pluginCall, "answer_dialog", { accept, paths });

    await answer(true, ["/tmp/a.json"]);
    expect(
      await call("Dialog", { cmd: "openDialog", options: { multiple: false, filters: [{ name: "Project", extensions: ["json"] }] } }),
    ).toBe("/tmp/a.json");
    await answer(true, ["/tmp/a.json", "/tmp/b.json"]);
    expect(await call("Dialog", { cmd: "openDialog", options: { multiple: true } })).toEqual(["/tmp/a.json", "/tmp/b.json"]);
    await answer(false);
    expect(await call("Dialog", { cmd: "openDialog", options: {} })).toBeNull();
    await answer(true, ["/tmp/saved.json"]);
    expect(await call("Dialog", { cmd: "saveDialog", options: { defaultPath: "kestrolune-project.json" } })).toBe("/tmp/saved.json");
    await answer(false);
    expect(await call("Dialog", { cmd: "saveDialog", options: {} })).toBeNull();
    await answer(true);
    expect(
      await call("Dialog", { cmd: "askDialog", message: "Open it?", title: "Kestrolune", type: "warning", buttonLabels: ["Yes", "No"] }),
    ).toBe(true);
    await answer(false);
    expect(await call("Dialog", { cmd: "askDialog", message: "Open it?", title: "Kestrolune", buttonLabels: ["Yes", "No"] })).toBe(false);
  });
});

describe("files", () => {
  it("writeFile then readTextFile round-trips non-ASCII text", async () => {
    const path = join(folders.root, "projet-é.json");
    const text = '{"name":"Grüße 👋 — 漢字"}';
    await app.session.evaluate(
      `(path, text) => window.__KALIO_INVOKE__('kalio', { __kalioModule: 'Fs', message: { cmd: 'writeFile', path, contents: Array.from(new TextEncoder().encode(text)), options: {} } })`,
      path,
      text,
    );
    expect(readFileSync(path, "utf8")).toBe(text);
    expect(await call("Fs", { cmd: "readTextFile", path, options: {} })).toBe(text);
  });

  it("writeFile keeps a private file's mode and writes through a symbolic link to its target", async () => {
    const write = (path: string, text: string) =>
      call("Fs", { cmd: "writeFile", path, contents: Array.from(new TextEncoder().encode(text)), options: {} });
    const dir = mkdtempSync(join(folders.root, "saves-"));
    const secret = join(dir, "private.json");
    writeFileSync(secret, "old", { mode: 0o600 });
    chmodSync(secret, 0o600);
    await write(secret, "new");
    expect(readFileSync(secret, "utf8")).toBe("new");
    expect(statSync(secret).mode & 0o777).toBe(0o600);

    const real = join(dir, "real.json");
    const link = join(dir, "project.json");
    writeFileSync(real, "old");
    symlinkSync("real.json", link);
    await write(link, "through the link");
    expect(lstatSync(link).isSymbolicLink()).toBe(true);
    expect(readFileSync(real, "utf8")).toBe("through the link");
    expect(readdirSync(dir).sort()).toEqual(["private.json", "project.json", "real.json"]);
  });
});

describe("asset protocol", () => {
  it("serves a local file through convertFileSrc, with Range answered 206", async () => {
    const file = join(folders.root, "a sound.mp3");
    writeFileSync(file, Buffer.from("0123456789abcdef"));
    const out = await app.session.evaluate<{ url: string; status: number; range: string | null; body: string; whole: string }>(
      `async (path) => {
        const url = window.__KALIO__.convertFileSrc(path);
        const part = await fetch(url, { headers: { Range: 'bytes=4-9' } });
        const whole = await (await fetch(url)).text();
        return { url, status: part.status, range: part.headers.get('content-range'), body: await part.text(), whole };
      }`,
      file,
    );
    expect(out.url).toBe(`asset://localhost/${encodeURIComponent(file)}`);
    expect(out).toMatchObject({ status: 206, range: "bytes 4-9/16", body: "456789", whole: "0123456789abcdef" });
  });
});

describe("open in the system browser", () => {
  it("hands allowed addresses to the default handler and refuses the rest", async () => {
    for (const url of ["https://ab", "mailto:ab", "tel:12"]) await call("Shell", { cmd: "open", path: url });
    for (const url of ["https://a", "mailto:a", "file:///etc/hostname", "ftp://host/x", "javascript:alert(1)"])
      expect(String(await rejected("Shell", { cmd: "open", path: url }))).toContain("may not open");
    await until(
      () => existsSync(openedLog) && readFileSync(openedLog, "utf8").split("\n").length >= 4,
      Boolean,
      "three opened addresses",
      5000,
    );
    await new Promise((r) => setTimeout(r, 300));
    expect(readFileSync(openedLog, "utf8").trim().split("\n").sort()).toEqual(["https://ab", "mailto:ab", "tel:12"]);
  });

  it("starts the browser without the media and painting settings of the app's own web processes", async () => {
    const envFile = `${openedLog}.env`;
    await call("Shell", { cmd: "open", path: "https://environment" });
    const env = await until(
      () =>
        new Map(
          (existsSync(envFile) ? readFileSync(envFile, "utf8") : "")
            .split("\0")
            .map((e) => [e.slice(0, e.indexOf("=")), e.slice(e.indexOf("=") + 1)]),
        ),
      (vars) => vars.get("OPENED") === "https://environment",
      "the browser's environment",
    );
    // They would make a WebKit browser load the app's asset source and play local files for any web page.
    expect(env.get("GST_PLUGIN_PATH")).toBe(process.env.GST_PLUGIN_PATH);
    expect(env.get("WEBKIT_GST_ALLOWED_URI_PROTOCOLS")).toBe(process.env.WEBKIT_GST_ALLOWED_URI_PROTOCOLS);
    // Nor is a WebKit browser made to paint on the CPU because the app's web processes do.
    expect(env.get("WEBKIT_SKIA_ENABLE_CPU_RENDERING")).toBe(process.env.WEBKIT_SKIA_ENABLE_CPU_RENDERING);
    // The rest of the app's environment reaches it as before.
    expect(env.get("XDG_CONFIG_HOME")).toBe(folders.config);
  });
});

describe("closing", () => {
  it("lets the page finish its work before the window closes", async () => {
    const marker = join(folders.root, "flushed.txt");
    await app.session.evaluate(
      `async (marker) => {
        const i = window.__KALIO_INTERNALS__;
        const call = (module, message) => window.__KALIO_INVOKE__('kalio', { __kalioModule: module, message });
        const handler = i.transformCallback(async () => {
          await new Promise((r) => setTimeout(r, 300));
          await call('Fs', { cmd: 'writeFile', path: marker, contents: Array.from(new TextEncoder().encode('saved')), options: {} });
          await call('Event', { cmd: 'emit', event: 'kalio://close-ready' });
        });
        await call('Event', { cmd: 'listen', event: 'kalio://close-requested', windowLabel: null, handler });
      }`,
      marker,
    );
    await saveScreenshot(app.session, "shell-services-before-close");
    await app.session.command("DELETE", "/window").catch(() => undefined);
    await until(() => existsSync(marker), Boolean, "the page's last write", 5000);
    expect(readFileSync(marker, "utf8")).toBe("saved");
  });
});
