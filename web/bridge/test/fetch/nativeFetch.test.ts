import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { nativeFetch, type NativeFetchInit } from "../../src/fetch";
import { installStubHttpHost, type StubHttpHost } from "./stubHttpHost";

let host: StubHttpHost;
beforeEach(() => {
  host = installStubHttpHost();
});
afterEach(() => host.uninstall());

const fetchArgs = () => host.calls.find((c) => c.cmd === "fetch")!.args;
const commands = () => host.calls.map((c) => c.cmd);
const untilCalled = async (cmd: string) => {
  for (let i = 0; i < 100 && !commands().includes(cmd); i++) await new Promise((r) => setTimeout(r, 0));
};

describe("nativeFetch request", () => {
  it.each([
    { name: "GET without body", init: {}, data: null },
    { name: "POST with an empty string", init: { method: "POST", body: "" }, data: null },
    { name: "POST with text", init: { method: "POST", body: "hé" }, data: [104, 195, 169] },
    { name: "PUT with bytes", init: { method: "PUT", body: new Uint8Array([0, 255]) }, data: [0, 255] },
  ])("$name sends data $data", async ({ init, data }) => {
    await nativeFetch("https://example.test/a", init);
    expect(fetchArgs().data).toEqual(data);
  });

  it("sends method, absolute URL and lower-case headers; text bodies get the text content type", async () => {
    await nativeFetch(new URL("https://example.test/p?q=1"), {
      method: "post",
      body: "x",
      headers: { "X-Token": "t", Accept: "application/json" },
    });
    const args = fetchArgs();
    expect(args.method).toBe("POST");
    expect(args.url).toBe("https://example.test/p?q=1");
    expect(args.headers).toEqual([
      ["accept", "application/json"],
      ["content-type", "text/plain;charset=UTF-8"],
      ["x-token", "t"],
    ]);
    expect(args.connectTimeout).toBeNull();
    expect(args.maxRedirections).toBeNull();
  });

  it("sends connectTimeout and maxRedirections and clears them from the caller's init", async () => {
    const init: NativeFetchInit = { connectTimeout: 5000, maxRedirections: 0 };
    await nativeFetch("https://example.test/", init);
    expect(fetchArgs()).toMatchObject({ connectTimeout: 5000, maxRedirections: 0 });
    expect("connectTimeout" in init && init.connectTimeout).toBe(undefined);
    expect(init.maxRedirections).toBeUndefined();
    await nativeFetch("https://example.test/", init);
    expect(host.calls.filter((c) => c.cmd === "fetch")[1].args).toMatchObject({ connectTimeout: null, maxRedirections: null });
  });

  it("drives fetch, fetch_send and fetch_read_body with one id", async () => {
    await nativeFetch("https://example.test/");
    expect(host.calls.map((c) => [c.cmd, c.args.rid])).toEqual([
      ["fetch", undefined],
      ["fetch_send", 0],
      ["fetch_read_body", 0],
    ]);
  });
});

describe("nativeFetch response", () => {
  it("carries status, text, the final URL and every header", async () => {
    host.reply = {
      status: 201,
      statusText: "Created",
      url: "https://final.test/after-redirect",
      headers: [
        ["set-cookie", "a=1"],
        ["x-dup", "one"],
        ["x-dup", "two"],
        ["content-type", "application/json"],
      ],
      body: new TextEncoder().encode('{"ok":true}'),
    };
    const response = await nativeFetch("https://example.test/start");
    expect(response.status).toBe(201);
    expect(response.statusText).toBe("Created");
    expect(response.url).toBe("https://final.test/after-redirect");
    expect(response.headers.get("x-dup")).toBe("one, two");
    expect(await response.json()).toEqual({ ok: true });
  });

  it("builds the body from a list of byte values as well", async () => {
    host.reply = { status: 200, body: [104, 105] };
    expect(await (await nativeFetch("https://example.test/")).text()).toBe("hi");
  });

  it.each([204, 205, 304])("answers %i with a null body and still releases the host's entry", async (status) => {
    host.reply = { status, statusText: "", body: new Uint8Array() };
    const response = await nativeFetch("https://example.test/", { method: "DELETE" });
    expect(response.status).toBe(status);
    expect(response.body).toBeNull();
    expect(commands()).toContain("fetch_read_body");
  });

  it.each([
    { status: 100, body: null, ok: false },
    { status: 103, body: null, ok: false },
    { status: 199, body: null, ok: false },
    { status: 299, body: "x", ok: true },
    { status: 600, body: "x", ok: false },
    { status: 999, body: "x", ok: false },
  ])("answers status $status as a Response that reports it", async ({ status, body, ok }) => {
    host.reply = { status, statusText: "", url: "https://final.test/", body: new TextEncoder().encode("x") };
    const response = await nativeFetch("https://example.test/");
    expect({ status: response.status, ok: response.ok, url: response.url }).toEqual({ status, ok, url: "https://final.test/" });
    expect(response.body === null ? null : await response.text()).toBe(body);
    expect(commands()).toContain("fetch_read_body");
  });

  it("hands header values over as the byte strings the page's own fetch gives", async () => {
    // The host sends each value as the UTF-8 text of the server's bytes.
    host.reply = {
      status: 200,
      headers: [
        ["x-ascii", "plain"],
        ["x-euro", "€"],
        ["x-latin", "é"],
      ],
    };
    const response = await nativeFetch("https://example.test/");
    const bytesOf = (name: string) => Array.from(response.headers.get(name)!, (c) => c.charCodeAt(0));
    expect(response.headers.get("x-ascii")).toBe("plain");
    expect(bytesOf("x-euro")).toEqual([0xe2, 0x82, 0xac]);
    expect(bytesOf("x-latin")).toEqual([0xc3, 0xa9]);
  });

  it("rejects with the host's error text", async () => {
    await expect(nativeFetch("ftp://example.test/file")).rejects.toBe("scheme ftp not supported");
    const invoke = (globalThis as Record<string, unknown>).__KALIO_INVOKE__ as (c: string, a: unknown) => Promise<unknown>;
    (globalThis as Record<string, unknown>).__KALIO_INVOKE__ = (cmd: string, args: unknown) =>
      cmd === "fetch_send" ? Promise.reject("error sending request for url (https://example.test/): refused") : invoke(cmd, args);
    await expect(nativeFetch("https://example.test/")).rejects.toBe("error sending request for url (https://example.test/): refused");
  });
});

describe("nativeFetch abort", () => {
  it("an abort that reaches the host before the send fails the fetch with Request canceled", async () => {
    let open!: () => void;
    host.sendGate = new Promise((r) => (open = r));
    const controller = new AbortController();
    const pending = nativeFetch("https://example.test/", { signal: controller.signal });
    await untilCalled("fetch_send");
    controller.abort();
    await untilCalled("fetch_cancel");
    open();
    await expect(pending).rejects.toBe("Request canceled");
  });

  it("a later abort changes nothing and its refusal is not left unhandled", async () => {
    const unhandled: unknown[] = [];
    const onUnhandled = (reason: unknown) => unhandled.push(reason);
    process.on("unhandledRejection", onUnhandled);
    const controller = new AbortController();
    const response = await nativeFetch("https://example.test/", { signal: controller.signal });
    controller.abort();
    await untilCalled("fetch_cancel");
    await new Promise((r) => setTimeout(r, 10));
    process.off("unhandledRejection", onUnhandled);
    expect(response.status).toBe(200);
    expect(unhandled).toEqual([]);
  });
});
