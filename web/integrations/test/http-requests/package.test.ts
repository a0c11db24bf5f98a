import { describe, expect, it, vi } from "vitest";
import { types } from "@kestrolune/engine";
import { createHttpRequestsPackage } from "../../src/http-requests";
import { createGraphHarness, pinsOf } from "../support/graphHarness";

function harness(answer: () => Promise<Response>) {
  const fetch = vi.fn<typeof globalThis.fetch>(answer);
  return { fetch, ...createGraphHarness(createHttpRequestsPackage, { fetch }) };
}

const json = { "content-type": "application/json; charset=UTF-8" };

describe("HTTP Requests", () => {
  it("declares GET, POST, PUT and DELETE with their pins", () => {
    const h = harness(() => Promise.resolve(new Response("")));
    expect([...h.pkg.schemas.keys()]).toEqual(["GET", "POST", "PUT", "DELETE"]);
    expect(pinsOf(h.place("POST"))).toEqual({
      inputs: [
        ["exec", null],
        ["url", "URL"],
        ["body", "Body"],
      ],
      outputs: [
        ["exec", null],
        ["response", "Response"],
        ["status", "Status"],
      ],
    });
    expect(pinsOf(h.place("DELETE")).inputs).toEqual([
      ["exec", null],
      ["url", "URL"],
    ]);
  });

  // [node, Body, what fetch is given besides the URL]
  const requests: [string, string, RequestInit][] = [
    ["GET", "", { method: "GET" }],
    ["POST", "abc", { method: "POST", headers: json, body: '"abc"' }],
    ["PUT", 'say "hi"\n', { method: "PUT", headers: json, body: '"say \\"hi\\"\\n"' }],
    // Text that is JSON already is sent as a JSON string holding that text.
    ["POST", '{"a":1}', { method: "POST", headers: json, body: '"{\\"a\\":1}"' }],
    ["DELETE", "", { method: "DELETE" }],
  ];
  it.each(requests)("%s with Body %j sends its method, header and JSON-encoded body", async (name, body, init) => {
    const h = harness(() => Promise.resolve(new Response("ok", { status: 200 })));
    const node = h.place(name, name === "POST" || name === "PUT" ? { url: "http://x.test/a", body } : { url: "http://x.test/a" });
    const run = await h.run(node);
    expect(h.fetch.mock.calls).toEqual([["http://x.test/a", init]]);
    expect([run.output("response"), run.output("status")]).toEqual(["ok", 200]);
  });

  it("takes every status as a result and fires exec, without retrying", async () => {
    for (const [status, text] of [
      [404, "missing"],
      [500, "broken"],
      [204, ""],
    ] as const) {
      const h = harness(() => Promise.resolve(new Response(status === 204 ? null : text, { status })));
      const node = h.place("GET", { url: "http://x.test/" });
      h.onExec(node, "exec", { id: "status", type: types.int });
      const run = await h.run(node);
      await new Promise((r) => setTimeout(r, 0));
      expect([run.output("status"), run.output("response")]).toEqual([status, text]);
      expect(h.fired).toEqual([{ output: "exec", value: status }]);
      expect(h.fetch).toHaveBeenCalledTimes(1);
    }
  });

  it("fails the node when the request cannot be made, and exec does not fire", async () => {
    const h = harness(() => Promise.reject(new TypeError("error sending request")));
    const node = h.place("GET", { url: "http://127.0.0.1:1/" });
    h.onExec(node, "exec");
    await expect(h.run(node)).rejects.toThrow("error sending request");
    await new Promise((r) => setTimeout(r, 0));
    expect(h.fired).toEqual([]);
  });
});
