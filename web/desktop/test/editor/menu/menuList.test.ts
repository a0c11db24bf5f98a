import { describe, expect, it } from "vitest";
import { listMenu, moveHighlight } from "../../../src/editor/menu/menuList";

const packages = [
  { name: "OBS Websocket", schemas: [{ name: "Set Current Scene" }, { name: "Scene Changed" }, { name: "Start Stream" }] },
  { name: "Logic", schemas: [{ name: "Branch" }, { name: "And" }] },
  { name: "list", schemas: [{ name: "Push List Value" }] },
  { name: "Utils", schemas: [{ name: "Print" }, { name: "Obscure Scene" }] },
];

const listed = (search: string) =>
  listMenu(packages, search).packages.map((pkg) => `${pkg.name}: ${pkg.schemas.map((entry) => entry.schema.name).join(", ")}`);

describe("node menu filter", () => {
  it.each<[string, string[]]>([
    [
      "",
      [
        "list: Push List Value",
        "Logic: Branch, And",
        "OBS Websocket: Set Current Scene, Scene Changed, Start Stream",
        "Utils: Print, Obscure Scene",
      ],
    ],
    // A word the package's name starts with selects the package; the other words must be in node names.
    ["obs scene", ["OBS Websocket: Set Current Scene, Scene Changed", "Utils: Obscure Scene"]],
    ["scene obs", ["OBS Websocket: Set Current Scene, Scene Changed", "Utils: Obscure Scene"]],
    ["OBS", ["OBS Websocket: Set Current Scene, Scene Changed, Start Stream", "Utils: Obscure Scene"]],
    // "websocket" is inside the package's name but does not start it, so node names must hold it.
    ["websocket", []],
    ["  scene   changed ", ["OBS Websocket: Scene Changed"]],
    ["l", ["list: Push List Value", "Logic: Branch, And"]],
    ["s", ["list: Push List Value", "OBS Websocket: Set Current Scene, Scene Changed, Start Stream", "Utils: Obscure Scene"]],
    ["nothing", []],
  ])("%j lists %j", (search, expected) => {
    expect(listed(search)).toEqual(expected);
  });

  it("offers the comment box only with an empty search and no held pin", () => {
    expect(listMenu(packages, "").showCommentBox).toBe(true);
    expect(listMenu(packages, " ").showCommentBox).toBe(false);
    expect(listMenu(packages, "", () => 0).showCommentBox).toBe(false);
  });

  it("with a held pin lists only schemas that get a suggestion, carrying its pin index", () => {
    const suggest = (schema: { name: string }) => (schema.name.includes("Scene") ? schema.name.length : undefined);
    const menu = listMenu(packages, "", suggest);
    expect(menu.packages).toEqual([
      {
        name: "OBS Websocket",
        schemas: [
          { schema: { name: "Set Current Scene" }, suggestion: 17 },
          { schema: { name: "Scene Changed" }, suggestion: 13 },
        ],
      },
      { name: "Utils", schemas: [{ schema: { name: "Obscure Scene" }, suggestion: 13 }] },
    ]);
  });
});

describe("node menu highlight", () => {
  it.each<[number | undefined, number, 1 | -1, number | undefined]>([
    [undefined, 4, 1, 0],
    [undefined, 4, -1, 3],
    [0, 4, 1, 1],
    [3, 4, 1, 0],
    [0, 4, -1, 3],
    [2, 4, -1, 1],
    [undefined, 0, 1, undefined],
    [0, 1, 1, 0],
  ])("from %j over %i items by %i gives %j", (current, count, direction, expected) => {
    expect(moveHighlight(current, count, direction)).toBe(expected);
  });
});
