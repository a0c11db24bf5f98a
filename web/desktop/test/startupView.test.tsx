import { afterEach, describe, expect, it } from "vitest";
import { Core, Project } from "@kestrolune/engine";
import { Startup } from "../src/app/Startup";
import type { ProjectPersistence } from "../src/app/projectPersistence";
import { mount } from "../../ui/test/mount";

const persistence: ProjectPersistence = {
  saveProject: async () => "cancelled",
  loadProject: async () => {},
  url: () => null,
  forgetUrl: () => {},
};

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
const storedName = () => JSON.parse(localStorage.getItem("project") ?? "null")?.name;

describe("the start-up view", () => {
  afterEach(() => localStorage.clear());

  it("mounts a fresh editor for every project the core takes, saving only the current one", async () => {
    const core = new Core();
    const view = mount(() => <Startup core={core} persistence={persistence} store={localStorage} />);
    await settle();
    const first = view.container.querySelector('[data-testid="editor"]');
    expect(first).not.toBeNull();
    const replaced = core.project;

    await core.load((c) => {
      const project = new Project(c);
      project.name = "Opened";
      return project;
    });
    await settle();
    const second = view.container.querySelector('[data-testid="editor"]');
    expect(second).not.toBeNull();
    expect(second).not.toBe(first);

    // The replaced project's editor is gone with its save request; the new one saves its own.
    replaced.name = "Old";
    replaced.emit("modified");
    expect(localStorage.getItem("project")).toBeNull();
    core.project.emit("modified");
    expect(storedName()).toBe("Opened");
    view.dispose();
  });
});
