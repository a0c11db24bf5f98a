import { fileURLToPath } from "node:url";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { openPageEntry } from "./support/pageEntry";

const output = fileURLToPath(new URL("../output/", import.meta.url));

let page: Page;
let stop: () => Promise<void>;
let url: string;
const errors: string[] = [];

const section = (title: string) => `[data-section="${title}"]`;
const toggle = (title: string) => page.click(`${section(title)} > button`);
const expanded = (title: string) => page.getAttribute(`${section(title)} > button`, "aria-expanded");
const variable = (name: string) => `[data-variable="${name}"]`;
const menuItem = (name: string) => page.getByRole("menuitem", { name, exact: true });
const storedProject = () => page.evaluate(() => JSON.parse(localStorage.getItem("project") ?? "null"));

/** Picks a type for the chip of a type editor: the chip's picker lists the types as menu items. */
async function pickType(chip: string, name: string): Promise<void> {
  await page.click(chip);
  await menuItem(name).click();
}

/** Chooses an option of the select whose trigger matches. */
async function choose(trigger: string, option: string): Promise<void> {
  await page.click(trigger);
  await page.getByRole("option", { name: option, exact: true }).click();
}

beforeAll(async () => {
  const opened = await openPageEntry("editor-harness.html", errors);
  page = opened.page;
  url = opened.url;
  stop = opened.stop;
  await page.goto(`${url}?fresh`);
  await page.evaluate(() => localStorage.clear());
  await page.goto(`${url}?fresh`);
  await page.waitForSelector('[data-panel="Project"]');
});

afterAll(async () => {
  await stop?.();
});

describe("side panels", () => {
  it("shows the project panel with Graphs open and Print Output collapsed, and the shown graph's panel", async () => {
    expect(await expanded("Graphs")).toBe("true");
    for (const title of ["Print Output", "Project Variables", "Custom Types", "Resources"]) expect(await expanded(title)).toBe("false");
    expect(await page.$$eval(`[data-panel="Project"] [data-section]`, (s) => s.map((e) => e.getAttribute("data-section")))).toEqual([
      "Graphs",
      "Print Output",
      "Project Variables",
      "Custom Types",
      "Resources",
    ]);
    expect(await page.isVisible(`[data-panel="Graph"] ${section("Graph Variables")}`)).toBe(true);
    const widths = await page.$$eval("aside[data-panel]", (panels) => panels.map((p) => p.getBoundingClientRect().width));
    expect(widths).toEqual([250, 250]);
    await page.screenshot({ path: `${output}panels-initial.png` });
    expect(errors).toEqual([]);
  });

  it("keeps Int, String and List<Int> project variables with their values across a reload", async () => {
    await toggle("Project Variables");
    const add = `${section("Project Variables")} button[title="Add variable"]`;
    for (let i = 0; i < 3; i++) await page.click(add);

    await page.fill(`${variable("Variable 1")} input`, "<i>hello</i>");
    await pickType(`${variable("Variable 2")} [data-type-chip]`, "Int");
    const intField = `${variable("Variable 2")} input[role="spinbutton"]`;
    expect(await page.inputValue(intField)).toBe("0");
    await page.fill(intField, "42");
    await page.keyboard.press("Tab");
    await pickType(`${variable("Variable 3")} [data-type-chip]`, "List");
    await pickType(`${variable("Variable 3")} [data-type-chip="leaf"]`, "Int");
    expect(await page.textContent(`${variable("Variable 3")} [data-value-json]`)).toBe("[]");

    const expected = [
      ["Variable 1", "<i>hello</i>"],
      ["Variable 2", 42],
      ["Variable 3", []],
    ];
    const saved = async () => (await storedProject()).variables.map((v: { name: string; value: unknown }) => [v.name, v.value]);
    await expect.poll(saved).toEqual(expected);
    await page.screenshot({ path: `${output}panels-variables.png` });

    await page.goto(url);
    await page.waitForSelector(variable("Variable 3"));
    expect(await page.inputValue(`${variable("Variable 1")} input`)).toBe("<i>hello</i>");
    expect(await page.inputValue(intField)).toBe("42");
    expect(await page.textContent(`${variable("Variable 3")} [data-value-json]`)).toBe("[]");
    expect(await page.textContent(`${variable("Variable 3")} [data-type-chip]`)).toBe("ListInt");
    await page.screenshot({ path: `${output}panels-variables-reloaded.png` });
    expect(errors).toEqual([]);
  });

  it("shows printed markup as text and renders only the rows in view of a long stream", async () => {
    await page.click(`${section("Graphs")} [data-graph="Second"] [role="button"]`);
    await page.waitForSelector('[data-testid="graph-tab"][aria-selected="true"]:has-text("Second")');
    await toggle("Print Output");
    await page.evaluate(() => (window as unknown as { fireSample: (t: string) => void }).fireSample("<b>x</b>"));
    const entry = `${section("Print Output")} [data-print-entry]`;
    await page.waitForSelector(entry);
    expect(await page.locator(entry).first().locator("div").nth(1).textContent()).toBe("<b>x</b>");
    expect(await page.locator(`${entry} b`).count()).toBe(0);
    await page.screenshot({ path: `${output}panels-print.png` });

    // A long stream straight into the core's print channel.
    await page.evaluate(() => {
      const fire = (window as unknown as { fireSample: (t: string) => void }).fireSample;
      for (let i = 0; i < 100_000; i++) fire(`line ${i}`);
    });
    await page.waitForFunction(() => document.querySelector("[data-print-entry]")?.textContent?.includes("line 99999"));
    const rendered = await page.locator(entry).count();
    expect(rendered).toBeLessThan(30);
    // Scrolled to the end, the oldest entry is there.
    await page.$eval(`${section("Print Output")} [data-print-list]`, (list) => (list.scrollTop = list.scrollHeight));
    await page.waitForFunction(() => [...document.querySelectorAll("[data-print-entry]")].some((e) => e.textContent?.includes("<b>x</b>")));
    expect(await page.locator(entry).count()).toBeLessThan(30);
    await page.fill(`${section("Print Output")} input[placeholder="Search"]`, "line 99");
    await page.$eval(`${section("Print Output")} [data-print-list]`, (list) => (list.scrollTop = 0));
    expect(await page.locator(`${entry} mark`).first().textContent()).toBe("line");
    await page.screenshot({ path: `${output}panels-print-search.png` });
    expect(errors).toEqual([]);
  });

  it("shows the selected node's properties; the resource default follows the project's default item", async () => {
    await page.click('[data-node-header="2"]');
    await page.waitForSelector('[data-panel="Node"]');
    expect(await page.textContent('[data-info="schema"]')).toBe("Use Account");
    await toggle("Node Properties");
    const account = `[data-property="Account"] button[aria-haspopup="listbox"]`;

    await toggle("Resources");
    for (let i = 0; i < 2; i++) {
      await page.click(`${section("Resources")} button[title="Add resource"]`);
      await menuItem("Sample Account").click();
    }
    expect(await page.textContent(account)).toBe("Default (New Resource)");
    // Rename the second item and make it the default.
    const second = page.locator(`${section("Resources")} [data-resource-item]`).nth(1);
    await second.locator("span.truncate").dblclick();
    await second.locator("input:focus").waitFor(); // the field takes focus a moment after it appears
    await page.keyboard.press("Control+A");
    await page.keyboard.type("Backup");
    await page.keyboard.press("Enter");
    await choose(`${section("Resources")} [data-resource-type] button[aria-haspopup="listbox"]`, "Backup");
    expect(await page.textContent(account)).toBe("Default (Backup)");

    await choose(account, "New Resource");
    await choose(account, "Default (Backup)");
    await page.waitForFunction(() => {
      const graph = JSON.parse(localStorage.getItem("project") ?? "{}").graphs?.find((g: { name: string }) => g.name === "Second");
      return JSON.stringify(graph?.nodes?.["2"]?.properties?.account) === '{"default":true}';
    });
    await page.screenshot({ path: `${output}panels-node-properties.png` });

    // Deleting the default item hands the default to the first remaining item.
    await second.locator('button[title="Delete resource"]').click();
    expect(await page.textContent(account)).toBe("Default (New Resource)");
    expect(errors).toEqual([]);
  });

  it("says when several items are selected and shows a comment box's panel", async () => {
    await page.click('[data-testid="graph-tab"]:has-text("Main")');
    // Ctrl adds to the selection.
    await page.click('[data-node-header="1"]');
    await page.keyboard.down("Control");
    await page.click('[data-node-header="2"]');
    await page.keyboard.up("Control");
    await page.waitForSelector("[data-multiple-selected]");
    expect(await page.textContent('[data-panel="Graph"]')).toContain("Multiple Items Selected");
    await page.screenshot({ path: `${output}panels-multiple.png` });

    await page.click('[data-comment-box] button:has-text("Sources")');
    await page.waitForSelector('[data-panel="Comment Box"]');
    expect(await page.inputValue('[data-section="Comment Box Info"] input[readonly]')).toBe("Sources");
    expect((await page.inputValue('[data-section="Comment Box Info"] input[type="color"]')).toLowerCase()).toBe("#3b82f6");
    await page.screenshot({ path: `${output}panels-comment-box.png` });
    expect(errors).toEqual([]);
  });
  it("edits custom structs; a field's picker leaves out the structs that hold its struct", async () => {
    await toggle("Custom Types");
    await page.click(`${section("Custom Types")} [role="tab"]:has-text("Structs")`);
    const add = `${section("Custom Types")} button[title="Add struct"]`;
    await page.click(add);
    await page.click(add);
    // Struct 1 holds Struct 0.
    await pickType('[data-custom-struct="Struct 1"] [data-type-chip]', "Struct 0");
    await page.click('[data-custom-struct="Struct 0"] [data-type-chip]');
    const offered = () => page.$$eval('[role="menuitem"]', (items) => items.map((item) => item.textContent));
    expect(await offered()).toContain("Sample Point");
    expect(await offered()).not.toContain("Struct 1");
    expect(await offered()).not.toContain("Struct 0");
    await page.screenshot({ path: `${output}panels-struct-picker.png` });
    // Inside a List the chain is broken, so every struct is offered.
    await menuItem("List").click();
    await page.click('[data-custom-struct="Struct 0"] [data-type-chip="leaf"]');
    expect(await offered()).toEqual(expect.arrayContaining(["Struct 0", "Struct 1"]));
    await menuItem("Struct 1").click();
    await expect
      .poll(async () => (await storedProject()).customStructs.find((s: { name: string }) => s.name === "Struct 0")?.fields)
      .toMatchObject([{ id: "0", type: { variant: "list", item: { variant: "struct" } } }]);
    expect(errors).toEqual([]);
  });
});
