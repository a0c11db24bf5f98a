// Calls from the real page whose inputs the host must neither misread nor leave without an
// answer: strings holding a lone UTF-16 surrogate (text cut inside an emoji), deeply nested
// arguments, and paths holding a NUL character.
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync, existsSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startApp, type RunningApp } from "../lib/app";
import { loadRpcClient } from "../lib/rpc_client";

let app: RunningApp;
let folder: string;

// Helpers defined in the page: `settle` reports how a call ended, or that it is still
// pending after a few seconds; `nested` builds arguments of a given depth.
const pageHelpers = `
  window.__settle = (promise) => Promise.race([
    Promise.resolve(promise).then(
      (value) => ({ resolved: value }),
      (e) => {
        const rejected = e && typeof e === "object" && "message" in e ? e.message : e;
        return e?.code === undefined ? { rejected } : { rejected, code: e.code };
      }),
    new Promise((ok) => setTimeout(() => ok({ pending: true }), 5000)),
  ]);
  window.__nested = (levels) => { let v = {}; for (let i = 1; i < levels; i++) v = { a: v }; return v; };
  window.__lone = (text) => text + String.fromCharCode(0xd83d);
  window.__nul = (text) => text + String.fromCharCode(0);
  window.__invoke = (cmd, args) => window.__KALIO_INVOKE__(cmd, args);
  window.__fs = (message) => window.__KALIO_INVOKE__("kalio", { __kalioModule: "Fs", message });
  return true;`;

type Outcome = { resolved?: unknown; rejected?: unknown; code?: number; pending?: boolean };
const settle = (call: string, ...args: unknown[]) =>
  app.session.evaluate<Outcome>(`(...args) => window.__settle((() => { const [a, b] = args; return ${call}; })())`, ...args);

beforeAll(async () => {
  folder = mkdtempSync(join(tmpdir(), "kestrolune-inputs-e2e-"));
  mkdirSync(join(folder, "sub"));
  writeFileSync(join(folder, "a.json"), '{"kept":true}');
  app = await startApp();
  await loadRpcClient(app);
  await app.session.execute(pageHelpers);
});

afterAll(async () => {
  await app?.dispose();
  if (folder) rmSync(folder, { recursive: true, force: true });
});

describe("a lone surrogate in a call", () => {
  it("is read as U+FFFD, and the call is answered", async () => {
    expect(await settle("window.__invoke(window.__lone('no_such'), {})")).toEqual({ rejected: "command no_such\ufffd not found" });
    expect(await settle("window.__invoke('plugin:midi|open_input', { name: window.__lone('kl') })")).toEqual({
      rejected: "Failed to find port",
    });
    // Through the RPC bridge: the page's emit carries the request.
    const listing = await settle("window.__rpc.rpcClient.query(['fs.list', window.__lone(a + '/')])", folder);
    expect(listing).toMatchObject({ code: 500 });
  });
});

describe("deeply nested arguments", () => {
  it("are read up to the limit and refused beyond it with a reason", async () => {
    // 40 levels used to go unanswered.
    expect(await settle("window.__invoke('plugin:midi|open_input', { name: 'kl', extra: window.__nested(40) })")).toEqual({
      rejected: "Failed to find port",
    });
    expect(await settle("window.__rpc.rpcClient.query(['fs.list', window.__nested(40)])")).toEqual({
      rejected: "error deserializing procedure arguments",
      code: 400,
    });
    expect(await settle("window.__invoke('plugin:midi|open_input', { name: 'kl', extra: window.__nested(200) })")).toEqual({
      rejected: "command plugin:midi|open_input refused its arguments: they nest deeper than 64 levels",
    });
  });
});

describe("a raw message nesting a million arrays", () => {
  it("is refused with the depth error, wherever its call ids are, and the app goes on answering", async () => {
    // Posted as text straight to the message handler: the page's own JSON.stringify could
    // not even write it.
    const post = (idsFirst: boolean) =>
      app.session.evaluate<Outcome>(
        `(idsFirst) => new Promise((resolve) => {
          const internals = window.__KALIO_INTERNALS__;
          const callback = internals.transformCallback((value) => resolve({ resolved: value }), true);
          const error = internals.transformCallback((value) => resolve({ rejected: value }), true);
          const ids = '"cmd":"plugin:midi|open_input","callback":' + callback + ',"error":' + error;
          const payload = '"payload":{"name":' + "[".repeat(1000000) + "]".repeat(1000000) + "}";
          window.webkit.messageHandlers.kalio.postMessage("{" + (idsFirst ? ids + "," + payload : payload + "," + ids) + "}");
          setTimeout(() => resolve({ pending: true }), 10000);
        })`,
        idsFirst,
      );
    const refused = { rejected: "command plugin:midi|open_input refused its arguments: they nest deeper than 64 levels" };
    expect(await post(true)).toEqual(refused);
    expect(await post(false)).toEqual(refused);
    expect(await settle("window.__invoke('Fetch', {})")).toEqual({ rejected: "command Fetch not found" });
  });
});

describe("a path holding a NUL", () => {
  it("is refused by fs.list, which would otherwise list the folder before the NUL", async () => {
    expect(await settle("window.__rpc.rpcClient.query(['fs.list', a])", folder)).toMatchObject({
      resolved: expect.arrayContaining([{ Dir: "sub" }]),
    });
    const escaped = await settle("window.__rpc.rpcClient.query(['fs.list', window.__nul(a) + '/../../..'])", folder);
    expect(escaped).toMatchObject({ code: 500 });
    expect(escaped.resolved).toBeUndefined();
  });

  it("is refused by the shell's file reads and writes", async () => {
    const file = join(folder, "a.json");
    const write = await settle("window.__fs({ cmd: 'writeFile', path: window.__nul(a) + '.bak', contents: [120], options: {} })", file);
    expect(write.rejected).toMatch(/NUL/);
    expect(readFileSync(file, "utf8")).toBe('{"kept":true}');
    expect(existsSync(`${file}.bak`)).toBe(false);

    const read = await settle("window.__fs({ cmd: 'readTextFile', path: window.__nul(a) + '.bak', options: {} })", file);
    expect(read.rejected).toMatch(/NUL/);
  });

  it("is not served by the asset protocol", async () => {
    const status = (path: string, suffixAfterNul?: string) =>
      app.session.evaluate<number | string>(
        `(p, suffix) => fetch(window.__KALIO__.convertFileSrc(suffix === null ? p : window.__nul(p) + suffix))
           .then((r) => r.status, (e) => String(e))`,
        path,
        suffixAfterNul ?? null,
      );
    const file = join(folder, "a.json");
    expect(await status(file)).toBe(200);
    expect(await status(file, ".bak")).not.toBe(200);
  });
});
