import { describe, expect, it } from "vitest";
import { urlParts } from "../src/panel/urlParts";

describe("a web address in running text", () => {
  it.each<[string, string, string[]]>([
    [
      "a host and a path",
      "https://web-service.kestrolune.invalid/credentials",
      ["https://", "web-service.kestrolune.invalid/", "credentials"],
    ],
    ["a bare host", "https://web-service.kestrolune.invalid", ["https://", "web-service.kestrolune.invalid"]],
    ["a trailing slash", "http://127.0.0.1:8080/a/", ["http://", "127.0.0.1:8080/", "a/"]],
    ["doubled slashes in the path", "https://h//p", ["https://", "h//", "p"]],
    ["a query after the path", "https://h/p?x=a/b", ["https://", "h/", "p?x=a/", "b"]],
    ["no slash at all", "web-service", ["web-service"]],
    ["nothing", "", []],
  ])("with %s is cut only after its slashes", (_, url, parts) => {
    expect(urlParts(url)).toEqual(parts);
    expect(urlParts(url).join("")).toBe(url);
  });
});
