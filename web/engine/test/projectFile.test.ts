import { readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { loadProjectText, serializeProject } from "../src";
import { createFixtureCore } from "./support/fixturePackage";

const fixture = (name: string) => readFileSync(join(__dirname, "fixtures", name), "utf8");

describe("project file", () => {
  it("reads the kitchen-sink file and writes it back as the golden file", async () => {
    const { core } = createFixtureCore();
    await loadProjectText(core, fixture("kitchen-sink.json"));
    const text = JSON.stringify(serializeProject(core.project), null, 4);
    if (process.env.WRITE_GOLDEN) (await import("node:fs")).writeFileSync(join(__dirname, "fixtures", "kitchen-sink.golden.json"), text + "\n");
    expect(text + "\n").toBe(fixture("kitchen-sink.golden.json"));
  });
});
