// Projects kept in the real app's autosave: a graph of lists, maps, a loop, parsed JSON and a
// custom event runs from it; a struct still in use is not deleted; an autosave naming a deleted
// struct opens; an unreadable autosave is set aside once.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { saveScreenshot, startApp, type RunningApp } from "../lib/app";
import { centerOf, clickAt } from "../lib/input";
import {
  newPageEditor,
  printOutputOpen,
  printedTexts,
  projectText,
  reloadOverStorage,
  startWithProject,
  type Link,
  type NodeSpec,
} from "../lib/storedProject";
import { until } from "../lib/until";

let app: RunningApp;

beforeAll(async () => {
  app = await startApp();
}, 60_000);

afterAll(async () => {
  await app?.dispose();
});

const storage = () => app.session.execute<Record<string, string>>("return Object.fromEntries(Object.entries(localStorage))");
const bodyText = () => app.session.execute<string>("return window.__oldPage ? '' : document.body.innerText");
const unreadableKeys = (stored: Record<string, string>) => Object.keys(stored).filter((key) => key.startsWith("project-unreadable-"));
const shown = (selector: string, what: string) =>
  until(
    () =>
      app.session
        .execute<boolean>("return !window.__oldPage && document.querySelector(arguments[0]) !== null", selector)
        .catch(() => false),
    Boolean,
    what,
    20_000,
  );
const projectName = () =>
  app.session.execute<string | null>("return document.querySelector('[data-testid=project-name]')?.textContent ?? null");

async function restart(): Promise<void> {
  await app.stop();
  app = await startApp({ folders: app.folders });
  await newPageEditor(app);
}

type Project = Record<string, unknown> & { graphs: Record<string, unknown>[] };

/** A stored project with a struct "Point" and the given project variables and custom events. */
function withPoint(variables: unknown[], customEvents: unknown[] = [], structs = true): string {
  const project = JSON.parse(projectText("Points", [], [])) as Project;
  project.customTypeIdCounter = 8;
  project.customStructs = structs ? [{ id: 7, name: "Point", fields: [{ name: "X", id: "0", type: "int" }], fieldIdCounter: 1 }] : [];
  project.customEventIdCounter = customEvents.length;
  project.customEvents = customEvents;
  project.counter = 10;
  project.variables = variables;
  return JSON.stringify(project);
}
const point = { variant: "struct", struct: { variant: "custom", id: 7, name: "Point" } };

describe("projects kept in the autosave", () => {
  it("runs a graph of lists, maps, a loop, parsed JSON and a custom event", async () => {
    const nodes: NodeSpec[] = [
      { id: 0, package: "Utils", schema: "Kestrolune Started" },
      { id: 1, package: "JSON", schema: "Parse JSON", defaultValues: { in: '["b", "a", "c"]' } },
      { id: 2, package: "JSON", schema: "JSON Get List" },
      { id: 3, package: "Utils", schema: "Unwrap Option" },
      { id: 4, package: "Logic", schema: "For Each" },
      { id: 5, package: "Utils", schema: "Break Scope" },
      { id: 6, package: "JSON", schema: "JSON Get String" },
      { id: 7, package: "Utils", schema: "Unwrap Option" },
      { id: 8, package: "Map", schema: "Map Insert" },
      { id: 9, package: "List", schema: "Push List Value" },
      { id: 10, package: "Custom Events", schema: "Emit Custom Event", properties: { event: "0" } },
      { id: 11, package: "Variables", schema: "Get Graph Variable", properties: { variable: "20" } },
      { id: 12, package: "Variables", schema: "Get Graph Variable", properties: { variable: "21" } },
      { id: 13, package: "Custom Events", schema: "Custom Event", properties: { event: "0" } },
      { id: 14, package: "Utils", schema: "Print" },
      { id: 15, package: "JSON", schema: "To JSON" },
      { id: 16, package: "Utils", schema: "Stringify JSON" },
      { id: 17, package: "Utils", schema: "Print" },
      { id: 18, package: "JSON", schema: "To JSON" },
      { id: 19, package: "Utils", schema: "Stringify JSON" },
    ];
    const links: Link[] = [
      // Parse the text, then walk its list.
      [0, "exec", 1, "exec"],
      [1, "out", 2, "in"],
      [2, "out", 3, "input"],
      [1, "exec", 4, "exec"],
      [3, "output", 4, "array"],
      // For each element: scores[element] = index, and names gets the element pushed.
      [4, "body", 5, ""],
      [5, "element", 6, "in"],
      [6, "out", 7, "input"],
      [5, "", 8, "exec"],
      [11, "", 8, "map"],
      [7, "output", 8, "key-0"],
      [5, "index", 8, "value-0"],
      [8, "exec", 9, "exec"],
      [12, "", 9, "list"],
      [7, "output", 9, "value"],
      // Then both go out with the custom event, and its receiver prints them as JSON.
      [4, "completed", 10, "execIn"],
      [11, "", 10, "0:0"],
      [12, "", 10, "0:1"],
      [13, "", 14, "exec"],
      [13, "0:0", 15, "in"],
      [15, "out", 16, "in"],
      [16, "string", 14, "input"],
      [14, "exec", 17, "exec"],
      [13, "0:1", 18, "in"],
      [18, "out", 19, "in"],
      [19, "string", 17, "input"],
    ];
    const project = JSON.parse(projectText("Tally", nodes, links)) as Project;
    project.customEventIdCounter = 1;
    project.customEvents = [
      {
        id: 0,
        name: "Tally",
        fields: [
          { id: 0, name: "Scores", type: { variant: "map", value: "int" } },
          { id: 1, name: "Names", type: { variant: "list", item: "string" } },
        ],
        fieldIdCounter: 2,
      },
    ];
    Object.assign(project.graphs[0]!, {
      nodeIdCounter: 22,
      variables: [
        { id: 20, name: "scores", value: {}, type: { variant: "map", value: "int" } },
        { id: 21, name: "names", value: [], type: { variant: "list", item: "string" } },
      ],
    });
    await startWithProject(app, "Tally", JSON.stringify(project), printOutputOpen);
    // "Kestrolune Started" runs five seconds after the page starts.
    const printed = await until(
      () => printedTexts(app),
      (texts) => texts.length >= 2,
      "both printed texts",
      15_000,
    );
    expect(printed).toEqual(['["b","a","c"]', '{"b":0,"a":1,"c":2}']);
    await saveScreenshot(app.session, "saved-projects-1-tally");
  });

  it("keeps a struct that something still uses, says which, and the autosave reopens after a restart", async () => {
    const text = withPoint([{ id: 0, name: "Spots", value: [], type: { variant: "list", item: point } }]);
    // Tall enough that the project panel needs no scroll bar, which would lie over the button.
    await app.session.command("POST", "/window/rect", { width: 1200, height: 1000 });
    await startWithProject(app, "Points", text, { "sidebar-Project": JSON.stringify(["Graphs", "Custom Types"]) });
    await clickAt(app.session, await centerOf(app.session, '[data-section="Custom Types"] [role="tab"]:nth-child(2)'));
    await shown('[data-custom-struct="Point"]', "the struct");
    await clickAt(app.session, await centerOf(app.session, '[data-custom-struct="Point"] [title="Delete struct"]'));
    await until(
      bodyText,
      (t) => t.includes('The struct "Point" was not deleted: the project variable "Spots" still uses it.'),
      "the refusal",
    );
    await saveScreenshot(app.session, "saved-projects-2-struct-kept");
    expect(await app.session.execute<boolean>("return document.querySelector('[data-custom-struct=\"Point\"]') !== null")).toBe(true);
    // The autosave (written as the page goes) still holds the struct, and opens again.
    await restart();
    expect(await projectName()).toBe("Points");
    const stored = JSON.parse((await storage()).project!) as Project;
    expect(stored.customStructs).toEqual([expect.objectContaining({ id: 7, name: "Point" })]);
    expect(unreadableKeys(await storage())).toEqual([]);
  });

  it("opens an autosave that names a deleted struct, with String in its place, and tells the user", async () => {
    const eventField = { id: 0, name: "Where", type: { variant: "option", inner: point } };
    const text = withPoint(
      [{ id: 0, name: "Spots", value: [{ "0": 1 }], type: { variant: "list", item: point } }],
      [{ id: 0, name: "Moved", fields: [eventField], fieldIdCounter: 1 }],
      false,
    );
    await startWithProject(app, "Points", text);
    const notice = await until(bodyText, (t) => t.includes("was opened with changes"), "the notice");
    expect(notice).toContain('The field "Where" of the event "Moved" used the deleted struct "Point"; it is now of type Option<String>.');
    expect(notice).toContain('The project variable "Spots" used the deleted struct "Point"; it is now of type List<String>');
    await saveScreenshot(app.session, "saved-projects-3-deleted-struct");
    const stored = await storage();
    expect(unreadableKeys(stored)).toEqual([]);
    // The next save writes the types the project now holds.
    await restart();
    const project = JSON.parse((await storage()).project!) as Project;
    expect(project.variables).toEqual([expect.objectContaining({ name: "Spots", type: { variant: "list", item: "string" }, value: [] })]);
    expect(await bodyText()).not.toContain("was opened with changes");
  });

  it("sets an unreadable autosave aside once, and the next start is a clean one", async () => {
    await reloadOverStorage(app, { project: "{ not a project" });
    await until(bodyText, (t) => t.includes("could not be read"), "the warning");
    const first = await storage();
    expect(unreadableKeys(first)).toHaveLength(1);
    expect(first[unreadableKeys(first)[0]!]).toBe("{ not a project");
    expect(JSON.parse(first.project!)).toMatchObject({ name: "New Project", graphs: [] });

    await restart();
    const again = await storage();
    expect(unreadableKeys(again)).toEqual(unreadableKeys(first));
    expect(await projectName()).toBe("New Project");
    expect(await bodyText()).not.toContain("could not be read");
  });
});
