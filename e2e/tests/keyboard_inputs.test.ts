// The Keyboard Inputs package in the running app, with keys injected by XTest into its
// window: letter events, the held state, and releases the page would otherwise miss.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startApp, type RunningApp } from "../lib/app";
import { startKeyProbe, type KeyProbe } from "../lib/keyProbe";
import { printedTexts, printOutputOpen, projectText, startWithProject, type Link, type NodeSpec } from "../lib/storedProject";
import { until } from "../lib/until";
import { topLevelWindows } from "../lib/x11";

let app: RunningApp;
let probe: KeyProbe;
let appWindow: string;

// A and B print their presses and releases; C prints whether A is held.
const nodes: NodeSpec[] = [
  { id: 1, package: "Keyboard Inputs", schema: "A Key" },
  { id: 2, package: "Utils", schema: "Print", defaultValues: { input: "A pressed" } },
  { id: 3, package: "Utils", schema: "Print", defaultValues: { input: "A released" } },
  { id: 4, package: "Keyboard Inputs", schema: "B Key" },
  { id: 5, package: "Utils", schema: "Print", defaultValues: { input: "B pressed" } },
  { id: 6, package: "Utils", schema: "Print", defaultValues: { input: "B released" } },
  { id: 7, package: "Keyboard Inputs", schema: "C Key" },
  { id: 8, package: "Keyboard Inputs", schema: "A Key Pressed" },
  { id: 9, package: "JSON", schema: "To JSON" },
  { id: 10, package: "Utils", schema: "Stringify JSON" },
  { id: 11, package: "Utils", schema: "Print", defaultValues: { input: "" } },
];
const links: Link[] = [
  [1, "pressed", 2, "exec"],
  [1, "released", 3, "exec"],
  [4, "pressed", 5, "exec"],
  [4, "released", 6, "exec"],
  [7, "pressed", 11, "exec"],
  [8, "value", 9, "in"],
  [9, "out", 10, "in"],
  [10, "string", 11, "input"],
];

beforeAll(async () => {
  app = await startApp();
  probe = await startKeyProbe();
  await startWithProject(app, "Letters", projectText("Letters", nodes, links), printOutputOpen);
  appWindow = topLevelWindows().find((w) => w.title === "Kestrolune")!.id;
});

afterAll(async () => {
  await probe?.stop();
  await app?.dispose();
});

/** The texts printed since the panel held `before` texts, oldest first. */
async function printedAfter(before: number, count: number, what: string): Promise<string[]> {
  const all = await until(
    () => printedTexts(app),
    (t) => t.length >= before + count,
    what,
  );
  return all.slice(0, all.length - before).reverse();
}

async function focusApp(): Promise<void> {
  probe.focus(appWindow);
  await until(
    () => app.session.execute<boolean>("return document.hasFocus()"),
    (f) => f,
    "the window's focus",
  );
}

describe("Keyboard Inputs in the running app", () => {
  it("fires Pressed then Released for A", async () => {
    await focusApp();
    const before = (await printedTexts(app)).length;
    probe.tap("a");
    expect(await printedAfter(before, 2, "A's press and release")).toEqual(["A pressed", "A released"]);
  });

  it("releases A when its key comes up as upper case after Shift", async () => {
    await focusApp();
    const before = (await printedTexts(app)).length;
    probe.press("a");
    await printedAfter(before, 1, "A's press");
    probe.tap("c");
    probe.press("Shift_L");
    probe.release("a");
    probe.release("Shift_L");
    probe.tap("c");
    expect(await printedAfter(before, 4, "the state after the release")).toEqual(["A pressed", "true", "A released", "false"]);
  });

  it("releases every held letter when the window loses the keyboard", async () => {
    await focusApp();
    const before = (await printedTexts(app)).length;
    const since = async () => (await printedTexts(app)).slice(0, (await printedTexts(app)).length - before);
    const released = (texts: string[]) => texts.filter((t) => t.endsWith("released")).sort();
    probe.press("a");
    probe.press("b");
    // Held keys repeat their presses; the releases come only from the blur.
    await until(since, (t) => t.includes("A pressed") && t.includes("B pressed"), "the presses");
    probe.focus("none");
    expect(released(await until(since, (t) => released(t).length >= 2, "the releases on blur"))).toEqual(["A released", "B released"]);
    probe.release("a");
    probe.release("b");
    await new Promise((r) => setTimeout(r, 500));
    expect(released(await since())).toEqual(["A released", "B released"]);
    // Back in the window, C reads A as up.
    await focusApp();
    const count = (await printedTexts(app)).length;
    probe.tap("c");
    expect((await printedAfter(count, 1, "the state read"))[0]).toBe("false");
  });

  it("hears letters typed into the sidebar's search field, and the release of a letter pressed before", async () => {
    await focusApp();
    // Only the rows in view are drawn, so the list starts empty for this count.
    await app.session.execute("document.querySelector('[data-print-list]').parentElement.querySelector('button[title=Clear]').click()");
    await until(
      () => printedTexts(app),
      (t) => t.length === 0,
      "the cleared list",
    );
    const before = 0;
    const search = "document.querySelector('input[placeholder=Search]')";
    probe.press("a");
    await printedAfter(before, 1, "A's press");
    await app.session.execute(`${search}.focus()`);
    await until(
      () => app.session.execute<boolean>(`return document.activeElement === ${search}`),
      (f) => f,
      "the search field's focus",
    );
    probe.release("a");
    probe.tap("b");
    probe.tap("c");
    // A held key may repeat its press before the release.
    const texts = (await printedAfter(before, 5, "the keys typed into the field")).filter(
      (t, i, all) => t !== "A pressed" || all[i - 1] !== t,
    );
    expect(texts).toEqual(["A pressed", "A released", "B pressed", "B released", "false"]);
    // The field kept its letters: the package only listens.
    expect(await app.session.execute<string>(`return ${search}.value`)).toBe("bc");
    await app.session.execute(`const f = ${search}; f.value = ""; f.dispatchEvent(new Event("input", { bubbles: true })); f.blur();`);
  });
});
