import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { saveScreenshot, startApp, type RunningApp } from "../lib/app";
import { centerOf, clickAt, moveTo } from "../lib/input";
import { projectText, startWithProject } from "../lib/storedProject";
import { until } from "../lib/until";
import { viewableWindows } from "../lib/x11";

// A new user's way to a node's resource in the real app: an OBS node and a chat node whose
// resource selects have nothing to offer yet say where their items are made, and the Resources
// panel's add menu, with its hint, stays whole inside the window.
let app: RunningApp;
const run = <T>(script: string, ...args: unknown[]) => app.session.execute<T>(script, ...args);

const project = projectText(
  "Resources",
  [
    { id: 2, package: "OBS Websocket", schema: "Get Scene List", position: [80, 60] },
    { id: 3, package: "Twitch Events", schema: "Chat Message", position: [80, 260] },
  ],
  [],
);

beforeAll(async () => {
  app = await startApp();
  await startWithProject(app, "Resources", project, {
    "sidebar-Project": JSON.stringify(["Resources"]),
    "sidebar-Node": JSON.stringify(["Node Info", "Node Properties"]),
  });
});

afterAll(async () => {
  await app?.dispose();
});

interface Shown {
  text: string;
  box: { left: number; top: number; right: number; bottom: number };
  /** Whether the element is what the window shows at its centre (not covered, not clipped). */
  onTop: boolean;
}

/** Where the elements the selector finds are, each scrolled into its list's view first. */
function shownElements(selector: string): Promise<Shown[]> {
  return run<Shown[]>(
    `return [...document.querySelectorAll(arguments[0])].map((e) => {
       e.scrollIntoView({ block: 'nearest' });
       const r = e.getBoundingClientRect();
       const at = document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2);
       return { text: e.textContent, box: { left: r.left, top: r.top, right: r.right, bottom: r.bottom }, onTop: at !== null && e.contains(at) };
     });`,
    selector,
  );
}

async function expectInsideWindow(shown: Shown[]) {
  const size = await run<{ width: number; height: number }>("return { width: innerWidth, height: innerHeight }");
  for (const { text, box } of shown) {
    expect(box.left, text).toBeGreaterThanOrEqual(0);
    expect(box.top, text).toBeGreaterThanOrEqual(0);
    expect(box.right, text).toBeLessThanOrEqual(size.width);
    expect(box.bottom, text).toBeLessThanOrEqual(size.height);
  }
}

const hintText = () => run<string | null>("return document.querySelector('[role=tooltip]')?.textContent ?? null");
const untilHint = (text: string | null, what: string) => until(hintText, (shown) => shown === text, what);

const schemaOf: Record<number, string> = { 2: "Get Scene List", 3: "Chat Message" };

async function selectNode(id: number) {
  await clickAt(app.session, await centerOf(app.session, `[data-node-header="${id}"]`));
  await until(
    () => run<string | null>("return document.querySelector('[data-info=\"schema\"]')?.textContent ?? null"),
    (schema) => schema === schemaOf[id],
    `node ${id} selected`,
  );
}

function propertyHint(property: string): Promise<{ text: string; colour: string; muted: string } | null> {
  return run(
    `const hint = document.querySelector('[data-property="' + arguments[0] + '"] [data-empty-resource]');
     if (!hint) return null;
     const probe = document.createElement('span');
     probe.className = 'text-muted-foreground';
     document.body.append(probe);
     const muted = getComputedStyle(probe).color;
     probe.remove();
     return { text: hint.textContent, colour: getComputedStyle(hint).color, muted };`,
    property,
  );
}

const addButton = '[data-section="Resources"] button[title="Add resource"]';

describe("resources for a new user", () => {
  it.each([
    // No OBS connection exists either, and the item would pick one: it says where they are added.
    [
      2,
      "OBS Instance",
      "No OBS Instance yet. Add one in the Resources panel: + → OBS Websocket → OBS Instance. Add an OBS connection in Connections (the plug icon) → OBS Websocket.",
    ],
    [3, "Twitch Channel", "No Twitch Channel yet. Add one in the Resources panel: + → Twitch Events → Twitch Channel."],
  ])("node %i's empty %s select says where its items are made, in muted text", async (node, property, text) => {
    await selectNode(node);
    const hint = await until(
      () => propertyHint(property),
      (shown) => shown !== null,
      `the ${property} hint`,
    );
    expect(hint!.text).toBe(text);
    expect(hint!.colour).toBe(hint!.muted);
  });

  it("hints at the add button inside the window, without a window of the host's own", async () => {
    const before = viewableWindows().map((w) => w.id);
    await moveTo(app.session, await centerOf(app.session, addButton));
    await untilHint("Add resource", "the add button's hint");
    await expectInsideWindow(await shownElements("[role=tooltip]"));
    await saveScreenshot(app.session, "resources-add-hint");
    // The web view's own tooltip would be a window of its own beside the application's.
    expect(viewableWindows().filter((w) => !before.includes(w.id))).toEqual([]);
  });

  it("opens the add menu whole inside the window, the hint gone, and adds the chosen type", async () => {
    await clickAt(app.session, await centerOf(app.session, addButton));
    expect(await hintText()).toBeNull();
    await until(() => run<boolean>("return document.querySelector('[role=menu]') !== null"), Boolean, "the add menu");
    const entries = await shownElements("[role=menu] > *");
    expect(entries.map((e) => e.text)).toEqual(
      expect.arrayContaining(["OBS Websocket", "OBS Instance", "Twitch Events", "Twitch Channel"]),
    );
    await expectInsideWindow([...entries, ...(await shownElements("[role=menu]"))]);
    expect(entries.filter((e) => !e.onTop).map((e) => e.text)).toEqual([]);
    await saveScreenshot(app.session, "resources-add-menu");

    const obsInstance = await shownElements("[role=menu] [role=menuitem]");
    const entry = obsInstance.find((e) => e.text === "OBS Instance")!;
    await clickAt(app.session, { x: (entry.box.left + entry.box.right) / 2, y: (entry.box.top + entry.box.bottom) / 2 });
    await until(
      () =>
        run<boolean>(
          "return document.querySelector('[role=menu]') === null && document.querySelector('[data-resource-type=\"OBS Instance\"]') !== null",
        ),
      Boolean,
      "the menu closed and the OBS Instance added",
    );
    expect(await hintText()).toBeNull();
    // Its URL select would offer nothing yet: it says where the URLs come from instead.
    expect(
      await run<string | null>("return document.querySelector('[data-resource-item] [data-empty-sources]')?.textContent ?? null"),
    ).toBe("Add an OBS connection in Connections (the plug icon) → OBS Websocket.");
  });

  it("offers the new item in the OBS node's select", async () => {
    await selectNode(2);
    await until(
      () =>
        run<string | null>(
          "return document.querySelector('[data-property=\"OBS Instance\"] button[aria-haspopup=listbox]')?.textContent ?? null",
        ),
      (label) => label === "Default (New Resource)",
      "the OBS Instance select",
    );
    expect(await propertyHint("OBS Instance")).toBeNull();
  });

  it("takes a hint away when the pointer leaves its element, and when the element goes", async () => {
    await moveTo(app.session, await centerOf(app.session, addButton));
    await untilHint("Add resource", "the add button's hint");
    await moveTo(app.session, await centerOf(app.session, '[data-node-header="3"]'));
    await untilHint(null, "the hint gone once the pointer left");

    const deleteButton = '[data-resource-item] button[title="Delete resource"]';
    await moveTo(app.session, await centerOf(app.session, deleteButton));
    await untilHint("Delete resource", "the delete button's hint");
    await clickAt(app.session, await centerOf(app.session, deleteButton));
    await until(() => run<boolean>("return document.querySelector('[data-resource-item]') === null"), Boolean, "the item deleted");
    expect(await hintText()).toBeNull();
  });
});
