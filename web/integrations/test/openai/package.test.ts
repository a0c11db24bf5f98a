import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { Core, None, Package, Some } from "@kestrolune/engine";
import { setTestEndpoints } from "@kestrolune/bridge";
import { createOpenAiPackage } from "../../src/openai";
import { openAiClientMaker, type MakeClient, type OpenAiContext } from "../../src/openai/context";
import { replyLimits, tooLargeText, tooLongText, type ReplyLimits } from "../../src/openai/replyLimits";
import { openAiEndpoints, startOpenAi, type OpenAiStandin } from "../../../../e2e/standins/openAi";
import { nodeGraph, runNode } from "../shared/runNodes";

// The package on the real client library against the OpenAI stand-in. There is no host here: the
// client sends through the test runner's own fetch.
const key = "sk-test-0123456789abcdef";
let openAi: OpenAiStandin;
beforeEach(async () => {
  openAi = await startOpenAi();
  openAi.keys.add(key);
  setTestEndpoints(openAiEndpoints(openAi));
  localStorage.clear();
  vi.spyOn(console, "log").mockImplementation(() => undefined);
});
afterEach(async () => {
  await openAi.close();
  setTestEndpoints(undefined);
  vi.restoreAllMocks();
});
vi.setConfig({ testTimeout: 30_000 });

// Two nodes that record the scope data they are started with, in the order they start.
function recorderPackage(runs: string[]) {
  const pkg = new Package({ name: "Recorder" });
  for (const tag of ["stream", "complete"]) {
    pkg.createSchema({
      name: tag,
      type: "base",
      createIO: ({ io }) => io.scopeInput({ id: "scope" }),
      run: ({ ctx, io }) => {
        const data = ctx.getInput(io) ?? {};
        runs.push(`${tag}:${String(Object.values(data)[0])}`);
      },
    });
  }
  return pkg;
}

const pageFetchClients = (limits: ReplyLimits = replyLimits) => openAiClientMaker(limits, (input, init) => globalThis.fetch(input, init));

function start(storedKey?: string, makeClient: MakeClient = pageFetchClients()) {
  if (storedKey !== undefined) localStorage.setItem("ChatGptKey", JSON.stringify(storedKey));
  const core = new Core();
  const pkg = core.registerPackage(() => createOpenAiPackage(makeClient)) as Package<OpenAiContext>;
  const runs: string[] = [];
  core.registerPackage(() => recorderPackage(runs));
  const place = nodeGraph(pkg, core);
  /** A chat node whose Stream and Completed runs land in `runs`. */
  const chat = (message: string, historyIn: Map<string, string>[] = []) => {
    const node = place("ChatGPT Message", { message, model: { variant: "gpt-4" }, historyIn });
    for (const tag of ["stream", "complete"]) {
      const recorder = node.graph.createNode({ schema: core.schema("Recorder", tag)!, position: { x: 0, y: 0 } });
      if (!node.graph.connectPins(node.output(tag)!, recorder.input("scope")!)) throw new Error("link refused");
    }
    return node;
  };
  return { pkg, ctx: pkg.ctx, place, chat, runs };
}

describe("the OpenAi package", () => {
  it("streams a chat reply: Stream with the text so far, then Completed", async () => {
    const { chat, runs } = start(key);
    await runNode(
      chat("Say hello", [
        new Map([
          ["role", "system"],
          ["content", "Be brief"],
        ]),
      ]),
    );
    await vi.waitUntil(() => runs.length === 3);
    expect(runs).toEqual(["stream:He", "stream:Hello", "complete:Hello"]);
    const request = openAi.requests.find((r) => r.path === "/v1/chat/completions")!;
    expect(JSON.parse(request.body)).toEqual({
      model: "gpt-4",
      stream: true,
      messages: [
        { role: "system", content: "Be brief" },
        { role: "user", content: "Say hello" },
      ],
    });
    expect(request.headers.authorization).toBe(`Bearer ${key}`);
  });

  it("a reply cut by length completes once with the text so far", async () => {
    openAi.chatSteps = () => [{ content: "Hel" }, { finish: "length" }];
    const { chat, runs } = start(key);
    await runNode(chat("Long story"));
    await vi.waitUntil(() => runs.length === 3);
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(runs).toEqual(["stream:Hel", "stream:Hel", "complete:Hel"]);
  });

  it("generates an image: the request's fields, the URL and the revised prompt", async () => {
    const { place } = start(key);
    expect(await runNode(place("Dall E Image Generation", { prompt: "a red fox" }))).toEqual({
      url: openAi.image.url,
      revised: "a revised prompt",
    });
    const request = openAi.requests.find((r) => r.path === "/v1/images/generations")!;
    expect(JSON.parse(request.body)).toEqual({
      model: "dall-e-3",
      prompt: "a red fox",
      response_format: "url",
      size: "1024x1024",
      style: "vivid",
    });

    openAi.image = { url: "u" };
    expect(await runNode(place("Dall E Image Generation", { prompt: "x" }))).toEqual({ url: "u", revised: null });
  });

  it("a refused key fails the node with the API's message, without the key", async () => {
    const refused = "sk-refused-secret-value";
    const { chat, place } = start(refused);
    for (const node of [chat("hi"), place("Dall E Image Generation", { prompt: "x" })]) {
      const failure = await runNode(node).then(
        () => undefined,
        (error: unknown) => error,
      );
      expect(failure).toBeInstanceOf(Error);
      const error = failure as Error;
      expect(error.message).toContain("Incorrect API key provided");
      expect(JSON.stringify({ message: error.message, stack: error.stack, cause: String(error.cause), own: { ...error } })).not.toContain(
        refused,
      );
    }
  });

  it("Disconnect removes the key; the chat node then fails with the unwrap text", async () => {
    const { ctx, chat } = start(key);
    expect(ctx.state().isSome()).toBe(true);
    ctx.setKey(None);
    expect(localStorage.getItem("ChatGptKey")).toBeNull();
    expect(ctx.state().isNone()).toBe(true);
    await expect(runNode(chat("hi"))).rejects.toThrow("Called `Option.unwrap()` on a `None` value");
    ctx.setKey(Some(key));
    expect(JSON.parse(localStorage.getItem("ChatGptKey")!)).toBe(key);
    expect(ctx.state().isSome()).toBe(true);
  });

  describe("a reply that does not end", () => {
    const limits = { maxBytes: 1024 * 1024, maxMs: 60_000, maxTextChars: 1024 * 1024 };
    // Chunks without text: only the size of the reply itself bounds them.
    function* endless() {
      for (;;) yield { content: "" };
    }
    async function* trickle() {
      for (;;) {
        yield { content: "x" };
        await new Promise((resolve) => setTimeout(resolve, 50));
      }
    }

    it.each([
      ["an endless stream stops at the size bound", () => endless(), limits, tooLargeText(limits)],
      ["a slow stream stops at the time bound", () => trickle(), { ...limits, maxMs: 500 }, tooLongText({ ...limits, maxMs: 500 })],
    ])("%s and fails the node with a clear text", async (_case, steps, bounds, text) => {
      openAi.chatSteps = steps as never;
      const { chat, runs } = start(key, pageFetchClients(bounds));
      await expect(runNode(chat("Go on forever"))).rejects.toThrow(text);
      expect(runs.length).toBeGreaterThan(0);
      expect(runs.some((r) => r.startsWith("complete:"))).toBe(false);
    });
  });
});
