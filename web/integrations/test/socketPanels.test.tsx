import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { WebSocket as NodeWebSocket } from "ws";
import type { Package } from "@kestrolune/engine";
import { createGoXLRPackage } from "../src/goxlr";
import { createOpenAiPackage } from "../src/openai";
import { startGoXLR, type GoXLRStandin } from "../../../e2e/standins/goxlr";
import { showSettingsPanel, waitFor } from "./support/settingsPanel";

// The connection panels as the Connections dialog shows them: lazily, given the members of the ctx.
let goxlr: GoXLRStandin;
// Loading the panels' modules the first time is slow under a busy test run; the tests time what the panels do.
beforeAll(async () => {
  await Promise.all([import("../src/goxlr/Settings"), import("../src/openai/Settings")]);
}, 120_000);
beforeEach(async () => {
  goxlr = await startGoXLR();
  localStorage.clear();
});
afterEach(async () => {
  await goxlr.close();
  vi.restoreAllMocks();
});
vi.setConfig({ testTimeout: 30_000 });

const openSocket = (url: string) => new NodeWebSocket(url) as unknown as WebSocket;

function showPanel(pkg: Package) {
  const { container, text, button } = showSettingsPanel(pkg);
  const input = () => container.querySelector("input");
  return {
    text,
    input,
    submit(text: string) {
      const field = input()!;
      field.value = text;
      field.dispatchEvent(new InputEvent("input", { bubbles: true, data: text }));
      field.form!.dispatchEvent(new Event("submit", { bubbles: true, cancelable: true }));
    },
    click: (label: string) => button(label)!.click(),
    has: (label: string) => button(label) !== undefined,
  };
}

describe("the socket URL panel (GoXLR)", () => {
  it("form, Loading..., Disconnect, and the form again with the reason when the utility goes away", async () => {
    const panel = showPanel(createGoXLRPackage(openSocket));
    await waitFor(() => panel.input() !== null);
    expect(panel.text()).toBe("Socket APISubmit");
    expect(panel.input()!.placeholder).toBe("GoXLR WS Url");
    expect(panel.input()!.value).toBe("");

    panel.submit(goxlr.url);
    expect(panel.text()).toBe("Socket APILoading...");
    await waitFor(() => panel.has("Disconnect"));
    expect(JSON.parse(localStorage.getItem("GoXLR_WS")!)).toBe(goxlr.url);

    goxlr.dropAll();
    await waitFor(() => panel.input() !== null);
    expect(panel.text()).toMatch(/^Socket APIDisconnected \(The connection closed.*\)Submit$/);

    panel.submit(goxlr.url);
    await waitFor(() => panel.has("Disconnect"));
    panel.click("Disconnect");
    await waitFor(() => panel.input() !== null);
    expect(localStorage.getItem("GoXLR_WS")).toBeNull();
    await waitFor(() => goxlr.connections.every((c) => c.closed));
  });

  it("a refused URL shows the form with the reason", async () => {
    const panel = showPanel(createGoXLRPackage(openSocket));
    await waitFor(() => panel.input() !== null);
    panel.submit("localhost:14564");
    await waitFor(() => panel.text().includes("refused"));
    expect(panel.text()).toMatch(/^Socket APIDisconnected \(The URL was refused: .+\)Submit$/);
  });
});

describe("the OpenAi panel", () => {
  it("takes the key in a password field; Disconnect removes it and brings the form back", async () => {
    const panel = showPanel(createOpenAiPackage(() => ({}) as never));
    await waitFor(() => panel.input() !== null);
    expect(panel.text()).toBe("Open AI APISubmit");
    expect(panel.input()!.type).toBe("password");
    expect(panel.input()!.placeholder).toBe("Open AI Key");

    panel.submit("sk-typed");
    await waitFor(() => panel.has("Disconnect"));
    expect(panel.text()).not.toContain("sk-typed");
    expect(JSON.parse(localStorage.getItem("ChatGptKey")!)).toBe("sk-typed");

    panel.click("Disconnect");
    await waitFor(() => panel.input() !== null);
    expect(localStorage.getItem("ChatGptKey")).toBeNull();
  });
});
