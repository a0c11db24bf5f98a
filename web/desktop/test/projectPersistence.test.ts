import { describe, expect, it, vi } from "vitest";
import { Core, serializeProject, types, type KeyValueStore } from "@kestrolune/engine";
import { projectNameFromPath } from "../src/app/projectName";
import { createProjectPersistence, type PersistenceShell } from "../src/app/projectPersistence";

function memoryStore(initial: Record<string, string> = {}): KeyValueStore & { data: Map<string, string> } {
  const data = new Map(Object.entries(initial));
  return {
    data,
    getItem: (key) => data.get(key) ?? null,
    setItem: (key, value) => void data.set(key, value),
    removeItem: (key) => void data.delete(key),
  };
}

function setup(shell: Partial<PersistenceShell> = {}, stored: Record<string, string> = {}) {
  const core = new Core();
  core.project.createGraph({ name: "Main" });
  const store = memoryStore(stored);
  const files = new Map<string, string>();
  const calls: string[] = [];
  const fullShell: PersistenceShell = {
    saveDialog: vi.fn(async () => {
      calls.push("saveDialog");
      return "/tmp/chosen.json";
    }),
    openDialog: vi.fn(async () => {
      calls.push("openDialog");
      return "/tmp/other.json";
    }),
    askDialog: vi.fn(async () => false),
    readTextFile: vi.fn(async (path: string) => files.get(path) ?? ""),
    writeFile: vi.fn(async (path: string, text: string) => {
      calls.push(`write ${path}`);
      files.set(path, text);
    }),
    ...shell,
  };
  const errors: string[] = [];
  const warnings: string[] = [];
  const notify = { error: (m: string) => void errors.push(m), warn: (m: string) => void warnings.push(m) };
  const persistence = createProjectPersistence({ core, store, shell: fullShell, notify });
  return { core, store, files, calls, shell: fullShell, errors, warnings, persistence };
}

describe("project name from a file path", () => {
  it.each([
    ["/home/me/my.project.json", "my"],
    ["C:\\Users\\me\\shows\\stream.json", "stream"],
    ["/mixed\\folder/name.json", "name"],
    ["plain", "plain"],
    ["/home/me/.hidden.json", null],
    ["/home/me/", null],
  ])("%s names the project %s", (path, name) => {
    expect(projectNameFromPath(path)).toBe(name);
  });
});

describe("saving a project", () => {
  it("asks for a path once, then saves there; Shift always asks", async () => {
    const t = setup();
    expect(await t.persistence.saveProject()).toBe("saved");
    expect(await t.persistence.saveProject()).toBe("saved");
    expect(await t.persistence.saveProject(true)).toBe("saved");
    expect(t.calls).toEqual(["saveDialog", "write /tmp/chosen.json", "write /tmp/chosen.json", "saveDialog", "write /tmp/chosen.json"]);
    expect(t.shell.saveDialog).toHaveBeenCalledWith({
      defaultPath: "kestrolune-project.json",
      filters: [{ name: "JSON", extensions: ["json"] }],
    });
    expect(t.store.data.get("currentProjectUrl")).toBe('"/tmp/chosen.json"');
  });

  it("writes the file indented by 4 spaces under the name the path suggests", async () => {
    const t = setup();
    await t.persistence.saveProject();
    const text = t.files.get("/tmp/chosen.json")!;
    expect(text).toBe(JSON.stringify({ ...serializeProject(t.core.project), name: "chosen" }, null, 4));
    expect(t.core.project.name).toBe("chosen");
  });

  it("a cancelled dialog changes nothing", async () => {
    const t = setup({ saveDialog: async () => null });
    expect(await t.persistence.saveProject()).toBe("cancelled");
    expect(t.core.project.name).toBe("New Project");
    expect(t.store.data.has("currentProjectUrl")).toBe(false);
  });

  it("a failed write is reported and neither renames the project nor remembers the path", async () => {
    const t = setup({
      writeFile: async () => {
        throw new Error("disk full");
      },
    });
    expect(await t.persistence.saveProject()).toBe("failed");
    expect(t.errors).toEqual([expect.stringContaining("disk full")]);
    expect(t.core.project.name).toBe("New Project");
    expect(t.persistence.url()).toBeNull();
    expect(t.store.data.has("currentProjectUrl")).toBe(false);
  });
});

describe("opening a project", () => {
  const otherProject = () => {
    const core = new Core();
    core.project.name = "Other";
    core.project.createGraph({ name: "Opened" });
    return JSON.stringify(serializeProject(core.project), null, 4);
  };

  it("answering No goes straight to the open dialog; the opened project becomes the autosave and the path", async () => {
    const t = setup();
    t.files.set("/tmp/other.json", otherProject());
    await t.persistence.loadProject();
    expect(t.calls).toEqual(["openDialog"]);
    expect(t.core.project.name).toBe("Other");
    expect(JSON.parse(t.store.data.get("project")!)).toMatchObject({ name: "Other", graphs: [{ name: "Opened" }] });
    expect(t.persistence.url()).toBe("/tmp/other.json");
  });

  it("answering Yes saves first; a failed save stops the open", async () => {
    const saved = setup({ askDialog: async () => true });
    saved.files.set("/tmp/other.json", otherProject());
    await saved.persistence.loadProject();
    expect(saved.calls).toEqual(["saveDialog", "write /tmp/chosen.json", "openDialog"]);

    const failed = setup({
      askDialog: async () => true,
      writeFile: async () => {
        throw new Error("read-only");
      },
    });
    await failed.persistence.loadProject();
    expect(failed.shell.openDialog).not.toHaveBeenCalled();
    expect(failed.core.project.graphs.size).toBe(1);
  });

  it.each([
    ["not JSON", "{ nope", 'Could not open the project file "other.json": it is not JSON.'],
    [
      "not a project",
      JSON.stringify({ name: 3 }),
      'Could not open the project file "other.json": the field name is wrong (expected string, received number).',
    ],
  ])("a file that is %s is reported in one sentence and the current project stays", async (_what, text, message) => {
    const t = setup({}, { project: "kept" });
    t.files.set("/tmp/other.json", text);
    const before = t.core.project;
    await t.persistence.loadProject();
    expect(t.errors).toEqual([message]);
    expect(t.core.project).toBe(before);
    expect(t.store.data.get("project")).toBe("kept");
    expect(t.persistence.url()).toBeNull();
  });

  it("a project over the storage quota still becomes the current file, leaves no older autosave, and is reported once", async () => {
    const t = setup({}, { project: "the previous project", currentProjectUrl: '"/tmp/a.json"' });
    const quota = () => {
      throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
    };
    const setItem = t.store.setItem;
    t.store.setItem = (key, value) => (key === "project" ? quota() : setItem(key, value));
    t.files.set("/tmp/other.json", otherProject());
    await t.persistence.loadProject();
    expect(t.core.project.name).toBe("Other");
    expect(t.persistence.url()).toBe("/tmp/other.json");
    expect(t.store.data.get("currentProjectUrl")).toBe('"/tmp/other.json"');
    expect(t.store.data.has("project")).toBe(false);
    expect(t.errors).toEqual([expect.stringContaining("QuotaExceededError")]);

    // A plain save writes the opened project into its own file, under its own name.
    expect(await t.persistence.saveProject()).toBe("saved");
    expect(t.calls).toEqual(["openDialog", "write /tmp/other.json"]);
    expect(JSON.parse(t.files.get("/tmp/other.json")!).graphs).toEqual([expect.objectContaining({ name: "Opened" })]);
  });

  it("a file whose types name a deleted struct opens with them read as String, and the notice names them", async () => {
    const t = setup();
    const old = new Core();
    const struct = old.project.createCustomStruct();
    struct.name = "Point";
    old.project.createVariable({ name: "Spots", type: types.list(types.struct(struct)), value: [] });
    old.project.createCustomEvent().editFieldType(0, types.option(types.struct(struct)));
    // As an older version of the app left it: the struct gone, its users still naming it.
    old.project.customStructs.delete(struct.id);
    t.files.set("/tmp/other.json", JSON.stringify(serializeProject(old.project)));

    await t.persistence.loadProject();
    expect(t.errors).toEqual([]);
    expect(t.core.project.variables[0]!.type.toString()).toBe("List<String>");
    expect(t.core.project.customEvents.get(0)!.fields[0]!.type.toString()).toBe("Option<String>");
    expect(t.warnings).toEqual([
      'The project file "other.json" was opened with changes: ' +
        'The field "Field 0" of the event "Event 0" used the deleted struct "Point"; it is now of type Option<String>. ' +
        'The project variable "Spots" used the deleted struct "Point"; it is now of type List<String>, and its value starts again from that type\'s default.',
    ]);
  });

  it("a multiple or cancelled choice ends the open", async () => {
    for (const chosen of [null, ["/a.json", "/b.json"]]) {
      const t = setup({ openDialog: async () => chosen });
      await t.persistence.loadProject();
      expect(t.shell.readTextFile).not.toHaveBeenCalled();
    }
  });
});
