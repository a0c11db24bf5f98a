import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { saveScreenshot, startApp, type RunningApp } from "../lib/app";
import { pluginCall } from "../lib/page";
import { reloadOverStorage } from "../lib/storedProject";
import { until } from "../lib/until";

let app: RunningApp;

beforeAll(async () => {
  app = await startApp();
}, 60_000);

afterAll(async () => {
  await app?.dispose();
});

const projectName = () =>
  app.session.execute<string | null>("return document.querySelector('[data-testid=project-name]')?.textContent ?? null");
const pageText = () => app.session.execute<string>("return document.body.innerText");
const click = (title: string) => app.session.execute(`document.querySelector('[title="${title}"]').click()`);
const answer = (accept: boolean, paths: string[] = []) => app.session.evaluate(pluginCall, "answer_dialog", { accept, paths });
const storage = () => app.session.execute<Record<string, string>>("return Object.fromEntries(Object.entries(localStorage))");

// Starts the page afresh over storage holding only the given items.
async function reloadWith(items: Record<string, string>): Promise<void> {
  await reloadOverStorage(app, items);
  await until(projectName, Boolean, "the reloaded page's project");
}

describe("the desktop application", () => {
  it("starts a fresh installation with an empty new project", async () => {
    await reloadWith({});
    expect(await projectName()).toBe("New Project");
    await saveScreenshot(app.session, "desktop-fresh");
  });

  it("sets an unreadable stored project aside and starts empty, telling the user", async () => {
    await reloadWith({ project: '{"name": "Half written', currentProjectUrl: JSON.stringify("/tmp/old.json") });
    await until(async () => (await pageText()).includes("could not be read"), Boolean, "the warning");
    expect(await projectName()).toBe("New Project");
    const stored = await storage();
    const rescued = Object.keys(stored).filter((k) => k.startsWith("project-unreadable-"));
    expect(rescued).toHaveLength(1);
    expect(rescued[0]).toMatch(/^project-unreadable-\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    expect(stored[rescued[0]!]).toBe('{"name": "Half written');
    expect(stored.currentProjectUrl).toBeUndefined();
    await saveScreenshot(app.session, "desktop-unreadable-project");
  });

  it("saves through the save dialog and opens a file after the question", async () => {
    const saved = join(app.folders.root, "my.show.json");
    await reloadWith({});
    await answer(true, [saved]);
    await click("Save Project");
    await until(async () => existsSync(saved) && (await projectName()) === "my", Boolean, "the saved file");
    const text = readFileSync(saved, "utf8");
    expect(text).toMatch(/^\{\n {4}"name": "my",/);
    expect(JSON.parse((await storage()).currentProjectUrl!)).toBe(saved);

    const other = join(app.folders.root, "other.json");
    writeFileSync(other, JSON.stringify({ ...JSON.parse(text), name: "Opened" }));
    await answer(false);
    await answer(true, [other]);
    await click("Load Project");
    await until(async () => (await projectName()) === "Opened", Boolean, "the opened project");
    const stored = await storage();
    expect(JSON.parse(stored.project!).name).toBe("Opened");
    expect(JSON.parse(stored.currentProjectUrl!)).toBe(other);

    const broken = join(app.folders.root, "broken.json");
    writeFileSync(broken, "not json");
    await answer(false);
    await answer(true, [broken]);
    await click("Load Project");
    await until(async () => (await pageText()).includes("Could not open the project file"), Boolean, "the error notice");
    expect(await projectName()).toBe("Opened");
    await new Promise((r) => setTimeout(r, 400)); // let the notice finish sliding in
    await saveScreenshot(app.session, "desktop-open-error");
  }, 60_000);

  it("says in one line which field of an opened file is wrong", async () => {
    await reloadWith({});
    const wrongType = join(app.folders.root, "wrong-type.json");
    writeFileSync(
      wrongType,
      JSON.stringify({
        name: "Wrong",
        graphIdCounter: 1,
        graphs: [{ id: 0, name: 42, nodeIdCounter: 0, nodes: {}, commentBoxes: [], connections: [] }],
      }),
    );
    await answer(false);
    await answer(true, [wrongType]);
    await click("Load Project");
    const notices = () => app.session.execute<string[]>("return [...document.querySelectorAll('[role=status]')].map((e) => e.innerText)");
    const shown = await until(notices, (texts) => texts.some((t) => t.includes("Could not open the project file")), "the error notice");
    expect(shown.filter((t) => t.includes("Could not open the project file"))).toEqual([
      'Could not open the project file "wrong-type.json": the field graphs[0].name is wrong (expected string, received number).',
    ]);
    expect(await projectName()).toBe("New Project");
  });

  it("opens a project too large for local storage as the current file, so a plain save writes it there", async () => {
    const first = join(app.folders.root, "A.json");
    await reloadWith({});
    await answer(true, [first]);
    await click("Save Project");
    await until(async () => existsSync(first) && (await projectName()) === "A", Boolean, "the first project's file");
    const firstText = readFileSync(first, "utf8");

    // About 6 MB: over the web view's local-storage quota for one origin.
    const big = join(app.folders.root, "B.json");
    const notes = { position: { x: 0, y: 0 }, size: { x: 400, y: 200 }, text: "lorem ipsum ".repeat(500_000) };
    writeFileSync(
      big,
      JSON.stringify({
        name: "B",
        graphIdCounter: 2,
        graphs: [
          { id: 0, name: "Main", nodeIdCounter: 0, nodes: {}, commentBoxes: [], connections: [] },
          { id: 1, name: "Notes", nodeIdCounter: 0, nodes: {}, commentBoxes: [notes], connections: [] },
        ],
      }),
    );
    await answer(false);
    await answer(true, [big]);
    await click("Load Project");
    await until(async () => (await projectName()) === "B", Boolean, "the large project", 30_000);
    await until(async () => (await pageText()).includes("could not be kept in the app's storage"), Boolean, "the storage notice");
    const stored = await storage();
    expect(JSON.parse(stored.currentProjectUrl!)).toBe(big);
    expect(stored.project).toBeUndefined();

    await click("Save Project");
    await until(async () => readFileSync(big, "utf8").startsWith('{\n    "name": "B"'), Boolean, "the plain save into B.json", 30_000);
    expect(JSON.parse(readFileSync(big, "utf8")).graphs[1].commentBoxes[0].text).toBe(notes.text);
    expect(readFileSync(first, "utf8")).toBe(firstText);

    // A start that finds the path but no stored project starts empty and forgets the path.
    await reloadWith({ currentProjectUrl: stored.currentProjectUrl! });
    expect(await projectName()).toBe("New Project");
    expect((await storage()).currentProjectUrl).toBeUndefined();
  }, 120_000);
});
