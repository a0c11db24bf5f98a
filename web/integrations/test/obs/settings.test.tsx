import { beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { checkInstanceForm } from "../../src/obs/instanceForm";
import { obsProject, type ObsProject } from "./harness";
import type { ObsSocket } from "../../src/obs/client";
import { showSettingsPanel } from "../support/settingsPanel";

// The panel only reads the state; a connected row needs no working client.
const connectedClient = {} as ObsSocket;

// The panel and the kit behind it load slowly on a busy machine: load them once, up front, so the
// tests' own lazy loads find them ready.
beforeAll(() => import("../../src/obs/Settings"), 120_000);

let project: ObsProject;
beforeEach(async () => {
  localStorage.clear();
  project = await obsProject({ connect: false });
});

async function showPanel() {
  const { container } = showSettingsPanel(project.obs);
  await vi.waitFor(() => expect(container.querySelector("form")).not.toBeNull(), { timeout: 10_000 });
  const field = (name: string) => container.querySelector<HTMLInputElement>(`[name=${name}]`)!;
  return {
    container,
    type: (name: string, value: string) => {
      field(name).value = value;
      field(name).dispatchEvent(new InputEvent("input", { bubbles: true }));
    },
    field,
    submit: () => container.querySelector("form")!.requestSubmit(),
    rows: () =>
      [...container.querySelectorAll("tbody tr")].map((row) => [...row.querySelectorAll("td")].map((cell) => cell.textContent?.trim())),
  };
}

describe("the OBS settings panel", { timeout: 30_000 }, () => {
  it.each([
    [{ url: "ws://localhost:4455", password: undefined }, { url: "ws://localhost:4455" }],
    [
      { url: "ws://10.0.0.2:4455", password: "" },
      { url: "ws://10.0.0.2:4455", password: "" },
    ],
    [{ url: "not a url", password: undefined }, undefined],
    [{ url: "", password: "x" }, undefined],
  ])("checks %j", (values, expected) => {
    expect(checkInstanceForm(values)).toEqual(expected);
  });

  it("shows only the form with no instances, then a row per instance with its state", async () => {
    const panel = await showPanel();
    expect(panel.container.querySelector("table")).toBeNull();
    expect(panel.field("url").value).toBe("ws://localhost:4455");
    project.obs.ctx.instances.set("ws://a:1", { type: "connected", ws: connectedClient });
    project.obs.ctx.instances.set("ws://b:2", { type: "disconnected", reason: "OBS refused the password" });
    await vi.waitFor(() => expect(panel.rows()).toHaveLength(2));
    expect(panel.rows()[0]).toEqual(["ws://a:1", "Connected", "Remove"]);
    // Why it is down is in the row's text, as on the other socket panels.
    expect(panel.rows()[1]![1]).toMatch(/^Disconnected \(OBS refused the password\)\s*Connect$/);
  });

  it("adds with a null password when the field was never typed in, and an empty one when it was cleared", async () => {
    const add = vi.spyOn(project.obs.ctx, "addInstance").mockResolvedValue();
    const panel = await showPanel();
    panel.type("url", "ws://127.0.0.1:4455");
    panel.submit();
    panel.type("password", "typed");
    panel.type("password", "");
    panel.submit();
    panel.type("url", "nonsense");
    panel.submit();
    expect(add.mock.calls).toEqual([
      ["ws://127.0.0.1:4455", undefined],
      ["ws://localhost:4455", ""],
    ]);
    expect(panel.field("url").value).toBe("nonsense");
  });

  it("runs Connect and Remove for their row's URL, and keeps the row while its state changes", async () => {
    const connect = vi.spyOn(project.obs.ctx, "connectInstance").mockResolvedValue();
    const remove = vi.spyOn(project.obs.ctx, "removeInstance").mockResolvedValue();
    const panel = await showPanel();
    const { instances } = project.obs.ctx;
    instances.set("ws://a:1", { type: "disconnected" });
    instances.set("ws://b:2", { type: "connected", ws: connectedClient });
    await vi.waitFor(() => expect(panel.rows()).toHaveLength(2));
    const firstRow = panel.container.querySelector("tbody tr")!;
    const button = (row: number, label: string) =>
      [...panel.container.querySelectorAll("tbody tr")[row]!.querySelectorAll("button")].find((b) => b.textContent === label)!;
    button(0, "Connect").click();
    button(1, "Remove").click();
    expect(connect.mock.calls).toEqual([["ws://a:1"]]);
    expect(remove.mock.calls).toEqual([["ws://b:2"]]);
    instances.set("ws://a:1", { type: "connecting" });
    await vi.waitFor(() => expect(panel.rows()[0]).toEqual(["ws://a:1", "Connecting", "Remove"]));
    expect(panel.container.querySelector("tbody tr")).toBe(firstRow);
  });
});
