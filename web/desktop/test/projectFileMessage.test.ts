import { describe, expect, it } from "vitest";
import { parseSerializedProject, serializeProject, Core } from "@kestrolune/engine";
import { projectFileMessage } from "../src/app/projectFileMessage";

/** What opening `text` throws, as the open command meets it. */
function openingError(text: string): unknown {
  try {
    parseSerializedProject(JSON.parse(text));
  } catch (error) {
    return error;
  }
  throw new Error("the text opened");
}

function projectWith(change: (record: Record<string, unknown>) => void): string {
  const core = new Core();
  core.project.createGraph({ name: "Main" });
  const record = JSON.parse(JSON.stringify(serializeProject(core.project))) as Record<string, unknown>;
  change(record);
  return JSON.stringify(record);
}

describe("the message about a project file that could not be opened", () => {
  it.each([
    [
      "a text that is not JSON",
      "/home/me/show.json",
      openingError('{"name": "Half'),
      'Could not open the project file "show.json": it is not JSON.',
    ],
    [
      "a field of the wrong type, deep in the record",
      "C:\\Users\\me\\show.json",
      openingError(projectWith((record) => ((record.graphs as { name: unknown }[])[0]!.name = 7))),
      'Could not open the project file "show.json": the field graphs[0].name is wrong (expected string, received number).',
    ],
    [
      "a record that is not an object",
      "/show.json",
      openingError("[1, 2]"),
      'Could not open the project file "show.json": it does not hold a project (expected object, received array).',
    ],
    [
      "a file the host could not read, its reason on several lines",
      "/gone.json",
      new Error("No such file\n  (os error 2)"),
      'Could not open the project file "gone.json": No such file (os error 2)',
    ],
  ])("names %s in one line", (_what, path, error, message) => {
    expect(projectFileMessage(path, error)).toBe(message);
  });
});
