import { describe, expect, it } from "vitest";
import { createProjectAutosave } from "../../src/editor/projectAutosave";

describe("the project autosave", () => {
  it("removes the older autosave when storage refuses the project, tells the user once per failing run", () => {
    const data = new Map<string, string>([["project", "older"]]);
    let full = true;
    const store = {
      getItem: (key: string) => data.get(key) ?? null,
      setItem: (key: string, value: string) => {
        if (full) throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
        data.set(key, value);
      },
      removeItem: (key: string) => void data.delete(key),
    };
    const reports: string[] = [];
    const autosave = createProjectAutosave(store, (m) => reports.push(m));

    expect([autosave("big 1"), autosave("big 2")]).toEqual([false, false]);
    expect(data.has("project")).toBe(false);
    expect(reports).toEqual([expect.stringContaining("QuotaExceededError")]);

    full = false;
    expect(autosave("small")).toBe(true);
    expect(data.get("project")).toBe("small");
    full = true;
    autosave("big again");
    expect(reports).toHaveLength(2);
  });
});
