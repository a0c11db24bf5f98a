import { describe, expect, it, vi } from "vitest";
import type { Entry } from "@kestrolune/bridge";
import { createFsPackage } from "../../src/fs";
import { createGraphHarness, pinsOf } from "../support/graphHarness";

const listing: Entry[] = [
  { File: "b.txt" },
  { Dir: "sub" },
  { File: "link" },
  { File: "" },
  { File: "a.txt" },
  { Dir: "" },
  { Dir: "another" },
];

describe("FS", () => {
  it("keeps the names of one kind in listing order, without empty names", async () => {
    const list = vi.fn(() => Promise.resolve(listing));
    const h = createGraphHarness(() => createFsPackage({ list }));
    expect([...h.pkg.schemas.keys()]).toEqual(["List Files", "List Folders"]);
    const files = h.place("List Files", { path: "/some/folder" });
    expect(pinsOf(files)).toEqual({
      inputs: [
        ["exec", null],
        ["path", "Folder Path"],
      ],
      outputs: [
        ["exec", null],
        ["files", "Files"],
      ],
    });
    expect((await h.run(files)).output("files")).toEqual(["b.txt", "link", "a.txt"]);
    expect((await h.run(h.place("List Folders", { path: "/some/folder" }))).output("folders")).toEqual(["sub", "another"]);
    expect(list.mock.calls).toEqual([["/some/folder"], ["/some/folder"]]);
  });

  it("fails the node with the listing's error", async () => {
    const h = createGraphHarness(() => createFsPackage({ list: () => Promise.reject(new Error("cannot list /missing")) }));
    const node = h.place("List Files", { path: "/missing" });
    h.onExec(node, "exec");
    await expect(h.run(node)).rejects.toThrow("cannot list /missing");
    expect(h.fired).toEqual([]);
  });
});
