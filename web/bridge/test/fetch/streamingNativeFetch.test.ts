import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { streamingNativeFetch } from "../../src/fetch";
import { installStubHttpHost, type StubHttpHost } from "./stubHttpHost";

let host: StubHttpHost;
beforeEach(() => {
  host = installStubHttpHost();
});
afterEach(() => host.uninstall());

const commands = () => host.calls.map((c) => c.cmd);
const count = (cmd: string) => commands().filter((c) => c === cmd).length;
const untilCalled = async (cmd: string) => {
  for (let i = 0; i < 100 && !commands().includes(cmd); i++) await new Promise((r) => setTimeout(r, 0));
};
const text = (bytes: Uint8Array | undefined) => new TextDecoder().decode(bytes);
const bytes = (t: string) => new TextEncoder().encode(t);

function* endless() {
  for (;;) yield bytes("x");
}

describe("streamingNativeFetch", () => {
  it("asks the host for a part per read and none before the caller reads", async () => {
    host.reply = {
      status: 200,
      headers: [["content-type", "text/plain"]],
      url: "https://final.test/",
      parts: () => ["ab", "cd"].map(bytes).values(),
    };
    const response = await streamingNativeFetch("https://example.test/");
    expect({ status: response.status, url: response.url, type: response.headers.get("content-type") }).toEqual({
      status: 200,
      url: "https://final.test/",
      type: "text/plain",
    });
    await new Promise((r) => setTimeout(r, 10));
    expect(count("fetch_read_body_part")).toBe(0);
    const reader = response.body!.getReader();
    expect(text((await reader.read()).value)).toBe("ab");
    expect(count("fetch_read_body_part")).toBe(1);
    expect(text((await reader.read()).value)).toBe("cd");
    expect((await reader.read()).done).toBe(true);
    // The empty part ended the body on the host; nothing is left to cancel.
    expect(count("fetch_read_body_part")).toBe(3);
    expect(commands()).not.toContain("fetch_cancel_body");
    expect(commands()).not.toContain("fetch_read_body");
  });

  it("a cancelled body and an abort mid-body end the transfer on the host once", async () => {
    for (const stop of ["cancel", "abort"] as const) {
      host.calls.length = 0;
      host.reply = { status: 200, parts: endless };
      const controller = new AbortController();
      const response = await streamingNativeFetch("https://example.test/", { signal: controller.signal });
      const reader = response.body!.getReader();
      await reader.read();
      await reader.read();
      if (stop === "cancel") await reader.cancel("enough");
      else {
        controller.abort(new Error("aborted mid-body"));
        await expect(reader.read()).rejects.toThrow("aborted mid-body");
      }
      // A later abort asks nothing more.
      controller.abort();
      const rid = host.calls.find((c) => c.cmd === "fetch_send")!.args.rid;
      expect(host.calls.filter((c) => c.cmd === "fetch_cancel_body").map((c) => c.args.rid)).toEqual([rid]);
    }
  });

  it("an abort while the head is awaited rejects at once and ends the request on the host", async () => {
    let open!: () => void;
    host.headGate = new Promise((r) => (open = r));
    const controller = new AbortController();
    const pending = streamingNativeFetch("https://example.test/", { signal: controller.signal });
    await untilCalled("fetch_send");
    controller.abort(new Error("too slow"));
    await expect(pending).rejects.toThrow("too slow");
    expect(count("fetch_cancel_body")).toBe(1);
    expect(await host.calls.find((c) => c.cmd === "fetch_send")!.outcome).toBe("Request canceled");
    open();
    await new Promise((r) => setTimeout(r, 10));
    expect(count("fetch_cancel_body")).toBe(1);
  });

  it("an abort before the head is asked for rejects, ends the request on the host and leaves no rejection unhandled", async () => {
    host.headGate = new Promise(() => undefined);
    const unhandled: unknown[] = [];
    const note = (reason: unknown) => unhandled.push(reason);
    process.on("unhandledRejection", note);
    try {
      const controller = new AbortController();
      controller.abort(new Error("never mind"));
      await expect(streamingNativeFetch("https://example.test/", { signal: controller.signal })).rejects.toThrow("never mind");
      expect(await host.calls.find((c) => c.cmd === "fetch_send")!.outcome).toBe("Request canceled");
      expect(count("fetch_cancel_body")).toBe(1);
      // Node reports an unhandled rejection once the microtasks of its turn have run.
      await new Promise((r) => setTimeout(r, 0));
      expect(unhandled).toEqual([]);
    } finally {
      process.off("unhandledRejection", note);
    }
  });

  it.each([204, 304])("answers %i with a null body and releases the host's entry", async (status) => {
    host.reply = { status };
    const response = await streamingNativeFetch("https://example.test/");
    expect(response.status).toBe(status);
    expect(response.body).toBeNull();
    expect(count("fetch_cancel_body")).toBe(1);
  });

  it("a part that fails errors the body with the host's text", async () => {
    host.reply = {
      status: 200,
      parts: () => [bytes("a"), "request or response body error for url (https://example.test/): reset"].values(),
    };
    const response = await streamingNativeFetch("https://example.test/");
    await expect(response.text()).rejects.toBe("request or response body error for url (https://example.test/): reset");
    expect(commands()).not.toContain("fetch_cancel_body");
  });
});
