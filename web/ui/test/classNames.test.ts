import { describe, expect, it } from "vitest";
import { classNames } from "../src/kit/classNames";

describe("classNames", () => {
  it.each([
    { inputs: ["px-3 py-2", "px-1"], out: "py-2 px-1" },
    { inputs: ["p-4", "px-2"], out: "p-4 px-2" },
    { inputs: ["h-8 px-3", "p-1"], out: "h-8 p-1" },
    { inputs: ["bg-primary text-primary-foreground", "bg-destructive"], out: "text-primary-foreground bg-destructive" },
    { inputs: ["text-sm text-primary", "text-muted-foreground"], out: "text-sm text-muted-foreground" },
    { inputs: ["a", false, null, undefined, 0, "", ["b", ["c"]], { d: true, e: false }], out: "a b c d" },
  ])("$inputs -> $out", ({ inputs, out }) => {
    expect(classNames(...inputs)).toBe(out);
  });
});
