import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { saveScreenshot, startApp, type RunningApp } from "../lib/app";
import { until } from "../lib/until";
import { startKeyProbe, type KeyProbe } from "../lib/keyProbe";
import { projectText, startWithProject } from "../lib/storedProject";

// The stored project's graph answers every press of A, wherever it happens, by simulating Z.
// The probe injects A with XTest and, recording the display on its own, sees what follows.
let app: RunningApp;
let probe: KeyProbe;

beforeAll(async () => {
  app = await startApp();
  probe = await startKeyProbe();
});

afterAll(async () => {
  await probe?.stop();
  await app?.dispose();
});

const keyGraph = projectText(
  "A Makes Z",
  [
    { id: 1, package: "Global Mouse & Keyboard", schema: "A Key" },
    { id: 2, package: "Global Mouse & Keyboard", schema: "Emulate Keyboard Input", defaultValues: { keys: ["KeyZ"], delay: 0 } },
  ],
  [[1, "pressed", 2, "exec"]],
);

describe("a key graph in the running app", () => {
  it("simulates Z for an A pressed anywhere", async () => {
    await startWithProject(app, "A Makes Z", keyGraph);
    // The app hears keys from its own listener thread: tap A until its answer appears.
    let polls = 0;
    await until(
      () => {
        if (polls++ % 10 === 0) probe.tap("a");
        return probe.events().includes("up z");
      },
      Boolean,
      "the simulated Z",
    );
    const events = probe.events();
    // Every Z comes after an A was pressed, each pressed and released, nothing else injected.
    const firstZ = events.indexOf("down z");
    expect(events.slice(0, firstZ)).toContain("down a");
    expect(events.indexOf("up z")).toBeGreaterThan(firstZ);
    expect(new Set(events)).toEqual(new Set(["down a", "up a", "down z", "up z"]));
    await saveScreenshot(app.session, "key-graph");
  });
});
