import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { Dialog, emit, Fs, getInvoke, invoke, listen, once, Shell } from "../../src/shell";
import { installFakeHost, type FakeHost } from "./fakeHost";

let host: FakeHost;

beforeEach(() => {
  host = installFakeHost();
});
afterEach(() => host.uninstall());

const tick = () => new Promise((r) => setTimeout(r, 5));

describe("invoke", () => {
  it("getInvoke reads the global at every call, never a cached one", async () => {
    const g = globalThis as unknown as { __KALIO_INVOKE__: unknown };
    const first = getInvoke();
    g.__KALIO_INVOKE__ = async () => "replaced";
    expect(getInvoke()).not.toBe(first);
    expect(await getInvoke()("anything")).toBe("replaced");
  });

  it("fails clearly outside the host", () => {
    host.uninstall();
    expect(() => getInvoke()).toThrow(/not available/);
  });

  it("resolves and rejects through callbacks and leaves none behind", async () => {
    host.handlers.set("plugin:midi|open_input", (p) => ({ opened: p.name }));
    await expect(invoke("plugin:midi|open_input", { name: "Port 1" })).resolves.toEqual({ opened: "Port 1" });
    await expect(invoke("nope")).rejects.toBe("command nope not found");
    expect(host.callbacks.size).toBe(0);
    expect(host.messages[0]).toMatchObject({ cmd: "plugin:midi|open_input", payload: { name: "Port 1" } });
    expect(host.messages[0].callback).not.toBe(host.messages[0].error);
  });
});

describe("events", () => {
  it("listen delivers until unlisten, which also tells the host", async () => {
    const seen: unknown[] = [];
    const stop = await listen<number>("plugin:midi:state-change", (e) => seen.push(e.payload));
    host.emitToPage("plugin:midi:state-change", 1);
    host.emitToPage("other", 2);
    stop();
    host.emitToPage("plugin:midi:state-change", 3);
    await tick();
    expect(seen).toEqual([1]);
    const sent = host.messages.map((m) => (m.payload.message as { cmd: string }).cmd);
    expect(sent).toEqual(["listen", "unlisten"]);
    expect(host.messages[0].payload).toMatchObject({
      __kalioModule: "Event",
      message: { event: "plugin:midi:state-change", windowLabel: null },
    });
  });

  it("once hears one event", async () => {
    const seen: unknown[] = [];
    await once("x", (e) => seen.push(e.payload));
    host.emitToPage("x", "a");
    host.emitToPage("x", "b");
    expect(seen).toEqual(["a"]);
  });

  it("emit sends name and payload through the Event module", async () => {
    host.handlers.set("kalio:Event.emit", () => null);
    await emit("plugin:vexa:transport", { id: 1 });
    expect(host.messages[0].payload).toEqual({
      __kalioModule: "Event",
      message: { cmd: "emit", event: "plugin:vexa:transport", windowLabel: null, payload: { id: 1 } },
    });
  });
});

describe("shell modules", () => {
  it("send the operations and argument keys the host expects", async () => {
    for (const op of ["openDialog", "saveDialog", "askDialog"]) host.handlers.set(`kalio:Dialog.${op}`, () => null);
    host.handlers.set("kalio:Fs.readTextFile", () => "text");
    host.handlers.set("kalio:Fs.writeFile", () => null);
    host.handlers.set("kalio:Shell.open", () => null);

    await Dialog.open({ multiple: false, filters: [{ name: "Project", extensions: ["json"] }] });
    await Dialog.save({ defaultPath: "kestrolune-project.json" });
    await Dialog.ask("Open a project?", { title: "Open", type: "warning" });
    expect(await Fs.readTextFile("/tmp/p.json")).toBe("text");
    await Fs.writeFile("/tmp/p.json", "é€");
    await Shell.open("https://example.com");

    const sent = host.messages.map((m) => m.payload);
    expect(sent).toEqual([
      {
        __kalioModule: "Dialog",
        message: { cmd: "openDialog", options: { multiple: false, filters: [{ name: "Project", extensions: ["json"] }] } },
      },
      { __kalioModule: "Dialog", message: { cmd: "saveDialog", options: { defaultPath: "kestrolune-project.json" } } },
      {
        __kalioModule: "Dialog",
        message: { cmd: "askDialog", message: "Open a project?", title: "Open", type: "warning", buttonLabels: ["Yes", "No"] },
      },
      { __kalioModule: "Fs", message: { cmd: "readTextFile", path: "/tmp/p.json", options: {} } },
      { __kalioModule: "Fs", message: { cmd: "writeFile", path: "/tmp/p.json", contents: [195, 169, 226, 130, 172], options: {} } },
      { __kalioModule: "Shell", message: { cmd: "open", path: "https://example.com" } },
    ]);
  });

  it("convertFileSrc comes from the host's page API", () => {
    expect(Shell.convertFileSrc("/a b.mp3")).toBe("asset://localhost/%2Fa%20b.mp3");
  });
});

describe("close hand-shake", () => {
  it("answers the host once the page's work has settled, also when it fails", async () => {
    const { onCloseRequested } = await import("../../src/shell");
    host.handlers.set("kalio:Event.emit", () => null);
    const order: string[] = [];
    await onCloseRequested(async () => {
      await tick();
      order.push("saved");
      throw new Error("disk full");
    });
    host.emitToPage("kalio://close-requested", null);
    await tick();
    await tick();
    const emits = host.messages.filter((m) => (m.payload.message as { cmd: string }).cmd === "emit");
    expect(order).toEqual(["saved"]);
    expect(emits.map((m) => (m.payload.message as { event: string }).event)).toEqual(["kalio://close-ready"]);
  });
});
