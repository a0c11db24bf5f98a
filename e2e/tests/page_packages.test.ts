// The HTTP Requests, FS and Localstorage packages in the running app: graphs started by
// "Kestrolune Started" reach a local HTTP server, list a temporary folder and keep values in
// the page's storage across a restart.
import { mkdirSync, mkdtempSync, opendirSync, rmSync, symlinkSync, writeFileSync, type Dirent } from "node:fs";
import { createServer, type IncomingHttpHeaders, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startApp, type RunningApp } from "../lib/app";
import { runFailures, watchRunFailures } from "../lib/runFailures";
import { printedTexts, printOutputOpen, projectText, startWithProject, type Link, type NodeSpec } from "../lib/storedProject";
import { until } from "../lib/until";

let app: RunningApp;
let server: Server;
let base: string;
let closedPort: string;
const received: { method?: string; url?: string; headers: IncomingHttpHeaders; body: string }[] = [];

beforeAll(async () => {
  server = createServer((request, response) => {
    const chunks: Buffer[] = [];
    request.on("data", (c: Buffer) => chunks.push(c));
    request.on("end", () => {
      received.push({ method: request.method, url: request.url, headers: request.headers, body: Buffer.concat(chunks).toString("latin1") });
      if (request.url === "/echo") response.end(`echoed ${Buffer.concat(chunks).toString()}`);
      else if (request.url === "/empty") response.writeHead(204).end();
      else response.writeHead(404).end("no such page");
    });
  });
  await new Promise<void>((ok) => server.listen(0, "127.0.0.1", ok));
  base = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  // A port that was just free: nothing listens there.
  const closed = createServer();
  await new Promise<void>((ok) => closed.listen(0, "127.0.0.1", ok));
  closedPort = `http://127.0.0.1:${(closed.address() as AddressInfo).port}/`;
  await new Promise((ok) => closed.close(ok));
  app = await startApp();
});

afterAll(async () => {
  await app?.dispose();
  await new Promise((ok) => server?.close(ok));
});

/** Builds a graph from chains that each start at their own "Kestrolune Started" node. */
function startedChains(chains: { nodes: Omit<NodeSpec, "id">[]; links: Link[] }[]): { nodes: NodeSpec[]; links: Link[] } {
  const nodes: NodeSpec[] = [];
  const links: Link[] = [];
  for (const chain of chains) {
    const first = nodes.length + 1;
    nodes.push({ id: first, package: "Utils", schema: "Kestrolune Started" });
    chain.nodes.forEach((node, i) => nodes.push({ ...node, id: first + 1 + i }));
    // Chain-local ids: 0 is the chain's start node.
    for (const [from, output, to, input] of chain.links) links.push([first + from, output, first + to, input]);
  }
  return { nodes, links };
}

const print = (input = ""): Omit<NodeSpec, "id"> => ({ package: "Utils", schema: "Print", defaultValues: { input } });
const intToString: Omit<NodeSpec, "id"> = { package: "Utils", schema: "Int to String", defaultValues: { int: 0 } };

async function runProject(name: string, graph: { nodes: NodeSpec[]; links: Link[] }, items: Record<string, string> = {}) {
  await startWithProject(app, name, projectText(name, graph.nodes, graph.links), { ...printOutputOpen, ...items });
  // "Kestrolune Started" fires five seconds after the page has started.
  await watchRunFailures(app);
}

describe("HTTP Requests", () => {
  it("sends a JSON-encoded body, takes every status as a result and fails on a closed port", async () => {
    const request = (method: string, url: string, extra: Record<string, unknown> = {}) => ({
      package: "HTTP Requests",
      schema: method,
      defaultValues: { url, ...extra },
    });
    const graph = startedChains([
      // POST → print the response
      {
        nodes: [request("POST", `${base}/echo`, { body: "abc" }), print()],
        links: [
          [0, "exec", 1, "exec"],
          [1, "exec", 2, "exec"],
          [1, "response", 2, "input"],
        ],
      },
      // GET of a 404 → print its status and its body
      {
        nodes: [request("GET", `${base}/missing`), intToString, print(), print()],
        links: [
          [0, "exec", 1, "exec"],
          [1, "exec", 3, "exec"],
          [1, "status", 2, "int"],
          [2, "string", 3, "input"],
          [3, "exec", 4, "exec"],
          [1, "response", 4, "input"],
        ],
      },
      // GET of a 204 → print its status
      {
        nodes: [request("GET", `${base}/empty`), intToString, print()],
        links: [
          [0, "exec", 1, "exec"],
          [1, "exec", 3, "exec"],
          [1, "status", 2, "int"],
          [2, "string", 3, "input"],
        ],
      },
      // GET of a closed port → never prints
      {
        nodes: [request("GET", closedPort), print("after the closed port")],
        links: [
          [0, "exec", 1, "exec"],
          [1, "exec", 2, "exec"],
        ],
      },
    ]);
    await runProject("HTTP Requests", graph);
    const printed = await until(
      () => printedTexts(app),
      (t) => t.length >= 4,
      "the printed results",
      20_000,
    );
    expect(new Set(printed)).toEqual(new Set(['echoed "abc"', "404", "no such page", "204"]));
    const post = received.find((r) => r.method === "POST")!;
    expect(post.body).toBe('"abc"');
    expect(post.headers["content-type"]).toBe("application/json; charset=UTF-8");
    const failures = await until(
      () => runFailures(app),
      (f) => f.length > 0,
      "the closed port's failure",
    );
    expect(failures).toHaveLength(1);
    expect(failures[0]).toMatch(/^Graph run failed:/);
    await new Promise((r) => setTimeout(r, 500));
    expect(await printedTexts(app)).not.toContain("after the closed port");
  });
});

describe("FS", () => {
  let folder: string;
  beforeAll(() => {
    folder = mkdtempSync(join(tmpdir(), "kestrolune-fs-"));
    writeFileSync(join(folder, "one.txt"), "1");
    writeFileSync(join(folder, "two.wav"), "2");
    mkdirSync(join(folder, "inner"));
    symlinkSync(join(folder, "inner"), join(folder, "linked"));
  });
  afterAll(() => rmSync(folder, { recursive: true, force: true }));

  it("lists files (a link to a folder among them) and folders in listing order; a missing folder fails", async () => {
    const list = (schema: string, path: string, output: string) => ({
      nodes: [
        { package: "FS", schema, defaultValues: { path } },
        { package: "JSON", schema: "To JSON" },
        { package: "Utils", schema: "Stringify JSON" },
        print(),
      ],
      links: [
        [0, "exec", 1, "exec"],
        [1, "exec", 4, "exec"],
        [1, output, 2, "in"],
        [2, "out", 3, "in"],
        [3, "string", 4, "input"],
      ] as Link[],
    });
    await runProject(
      "Listing",
      startedChains([
        list("List Files", folder, "files"),
        list("List Folders", folder, "folders"),
        list("List Files", join(folder, "gone"), "files"),
      ]),
    );
    // The system's own order: readdirSync would sort the names.
    const entries: Dirent[] = [];
    const dir = opendirSync(folder);
    for (let entry = dir.readSync(); entry !== null; entry = dir.readSync()) entries.push(entry);
    dir.closeSync();
    const files = entries.filter((e) => !e.isDirectory()).map((e) => e.name);
    const folders = entries.filter((e) => e.isDirectory()).map((e) => e.name);
    expect(files).toContain("linked");
    const printed = await until(
      () => printedTexts(app),
      (t) => t.length >= 2,
      "the listings",
      20_000,
    );
    expect(new Set(printed)).toEqual(new Set([JSON.stringify(files), JSON.stringify(folders)]));
    const failures = await until(
      () => runFailures(app),
      (f) => f.length > 0,
      "the missing folder's failure",
    );
    expect(failures).toHaveLength(1);
    expect(failures[0]).toMatch(/^Graph run failed:/);
  });
});

describe("Localstorage", () => {
  it("keeps a value across a restart; Get JSON Data fails on text that is not JSON", async () => {
    // Each start prints what it finds under k (null when nothing), then stores v there.
    const graph = startedChains([
      {
        nodes: [
          { package: "Localstorage", schema: "Get Data", defaultValues: { key: "k" } },
          { package: "JSON", schema: "To JSON" },
          { package: "Utils", schema: "Stringify JSON" },
          print(),
          { package: "Localstorage", schema: "Set Data", defaultValues: { key: "k", value: "v" } },
        ],
        links: [
          [0, "exec", 4, "exec"],
          [1, "output", 2, "in"],
          [2, "out", 3, "in"],
          [3, "string", 4, "input"],
          [4, "exec", 5, "exec"],
        ],
      },
      {
        nodes: [
          { package: "Localstorage", schema: "Get JSON Data", defaultValues: { key: "text" } },
          { package: "Utils", schema: "Stringify JSON" },
          print(),
        ],
        links: [
          [0, "exec", 3, "exec"],
          [1, "output", 2, "in"],
          [2, "string", 3, "input"],
        ],
      },
    ]);
    await runProject("Storage", graph, { "value-text": "hello" });
    expect(
      await until(
        () => printedTexts(app),
        (t) => t.length > 0,
        "the first start's print",
        20_000,
      ),
    ).toEqual(["null"]);
    // The Print node cannot read the failed value: its run fails and prints nothing.
    const failures = await until(
      () => runFailures(app),
      (f) => f.length > 0,
      "the JSON read's failure",
    );
    expect(failures).toHaveLength(1);
    expect(failures[0]).toMatch(/^Graph run failed:/);
    await until(
      () => app.session.execute<string | null>("return localStorage.getItem('value-k')"),
      (v) => v === "v",
      "the stored value",
    );

    await app.stop();
    app = await startApp({ folders: app.folders });
    expect(
      await until(
        () => printedTexts(app),
        (t) => t.length > 0,
        "the restarted page's print",
        20_000,
      ),
    ).toEqual(['"v"']);
  });
});
