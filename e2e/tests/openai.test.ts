import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { freshFolders, saveScreenshot, startApp, type RunningApp } from "../lib/app";
import { showConnectionsTab, untilPanel } from "../lib/connections";
import { printedTexts, printOutputOpen, projectText, startWithProject, type Link, type NodeSpec } from "../lib/storedProject";
import { anonMiB, pagePid, peakAnonMiBDuring } from "../lib/processMemory";
import { until } from "../lib/until";
import { endpointsEnv, endpointsHookBuilt } from "../standins/endpointsFile";
import { openAiEndpoints, startOpenAi, type ChatStep, type OpenAiStandin } from "../standins/openAi";

// The OpenAi package, on the real client library in the page, against the OpenAI API's stand-in.
const key = "sk-e2e-accepted-0123456789";
let openAi: OpenAiStandin;
let app: RunningApp;

beforeAll(async () => {
  if (!endpointsHookBuilt) return;
  openAi = await startOpenAi();
  openAi.keys.add(key);
  // A reply to "cut" ends by length, without a "stop" chunk.
  openAi.chatSteps = (last): ChatStep[] =>
    last === "cut" ? [{ content: "Hel" }, { finish: "length" }] : [{ content: "He" }, { content: "llo" }, { finish: "stop" }];
  const folders = freshFolders();
  app = await startApp({ folders, env: endpointsEnv(folders, openAiEndpoints(openAi)) });
});

afterAll(async () => {
  await app?.dispose();
  await openAi?.close();
});

/** Records every console text of the page from now on, errors with their stacks and own fields. */
async function watchConsole(): Promise<() => Promise<string[]>> {
  await app.session.execute(`window.__console = [];
    const describe = (a) => a instanceof Error ? [a.message, a.stack, JSON.stringify({ ...a }), String(a.cause)].join("\\n") : typeof a === "string" ? a : JSON.stringify(a);
    for (const level of ["log", "info", "warn", "error", "debug"]) {
      const original = console[level];
      console[level] = (...args) => { window.__console.push(level + ": " + args.map(describe).join(" ")); original(...args); };
    }`);
  return () => app.session.execute<string[]>("return window.__console ?? []");
}

/** Chat node `id` with its Stream and Completed scopes each printed through a Break Scope. */
function printedChat(id: number, message: string): { nodes: NodeSpec[]; links: Link[] } {
  return {
    nodes: [
      { id, package: "OpenAi", schema: "ChatGPT Message", defaultValues: { message, model: { variant: "gpt-4" }, historyIn: [] } },
      { id: id + 1, package: "Utils", schema: "Break Scope" },
      { id: id + 2, package: "Utils", schema: "Print", defaultValues: { input: "" } },
      { id: id + 3, package: "Utils", schema: "Break Scope" },
      { id: id + 4, package: "Utils", schema: "Print", defaultValues: { input: "" } },
    ],
    links: [
      [id, "stream", id + 1, ""],
      [id + 1, "", id + 2, "exec"],
      [id + 1, "stream", id + 2, "input"],
      [id, "complete", id + 3, ""],
      [id + 3, "", id + 4, "exec"],
      [id + 3, "response", id + 4, "input"],
    ],
  };
}

describe.skipIf(!endpointsHookBuilt)("OpenAi in the running app (needs a host that reads its endpoint file)", () => {
  it("generates an image, streams a chat reply, and completes a reply cut by length", async () => {
    const first = printedChat(10, "Say hello");
    const second = printedChat(20, "cut");
    const project = projectText(
      "Assistant",
      [
        { id: 1, package: "Utils", schema: "Kestrolune Started" },
        { id: 2, package: "OpenAi", schema: "Dall E Image Generation", defaultValues: { prompt: "a red fox in the snow" } },
        { id: 3, package: "Utils", schema: "Print", defaultValues: { input: "" } },
        ...first.nodes,
        ...second.nodes,
      ],
      [
        [1, "exec", 2, "exec"],
        [2, "exec", 3, "exec"],
        [2, "url", 3, "input"],
        [3, "exec", 10, "exec"],
        ...first.links,
        // The second chat starts only from the first one's Completed.
        [14, "exec", 20, "exec"],
        ...second.links,
      ],
    );
    await startWithProject(app, "Assistant", project, { ...printOutputOpen, ChatGptKey: JSON.stringify(key) });
    // "Kestrolune Started" runs five seconds after the start. Newest first:
    const printed = await until(
      () => printedTexts(app),
      (texts) => texts.length >= 7,
      "seven printed texts",
      30_000,
    );
    expect(printed.reverse()).toEqual([openAi.image.url, "He", "Hello", "Hello", "Hel", "Hel", "Hel"]);

    const image = openAi.requests.find((r) => r.path === "/v1/images/generations")!;
    expect(JSON.parse(image.body)).toEqual({
      model: "dall-e-3",
      prompt: "a red fox in the snow",
      response_format: "url",
      size: "1024x1024",
      style: "vivid",
    });
    const chats = openAi.requests.filter((r) => r.path === "/v1/chat/completions").map((r) => JSON.parse(r.body) as unknown);
    expect(chats).toEqual([
      { model: "gpt-4", stream: true, messages: [{ role: "user", content: "Say hello" }] },
      { model: "gpt-4", stream: true, messages: [{ role: "user", content: "cut" }] },
    ]);
    // The requests went through the host, which sends no preflight as the page's own fetch does
    // for a request with a bearer credential.
    expect(openAi.preflights).toEqual([]);
    await saveScreenshot(app.session, "openai-printed");
  });

  it("a refused key fails the node with the API's message without the key; Disconnect removes it", async () => {
    const refused = "sk-e2e-refused-secret-9876543210";
    await startWithProject(
      app,
      "Refused",
      projectText(
        "Refused",
        [
          { id: 1, package: "Utils", schema: "Kestrolune Started" },
          {
            id: 2,
            package: "OpenAi",
            schema: "ChatGPT Message",
            defaultValues: { message: "hi", model: { variant: "gpt-3.5-turbo" }, historyIn: [] },
          },
        ],
        [[1, "exec", 2, "exec"]],
      ),
      { ChatGptKey: JSON.stringify(refused) },
    );
    const logged = await watchConsole();
    const texts = await until(logged, (t) => t.some((text) => text.includes("Incorrect API key provided")), "the node's failure", 20_000);
    expect(texts.join("\n")).not.toContain(refused);
    expect(openAi.requests.at(-1)?.headers.authorization).toBe(`Bearer ${refused}`);

    await showConnectionsTab(app, "OpenAi");
    await untilPanel(app, (text) => text.includes("Disconnect"), "the panel with a client");
    await app.session.execute(
      "[...document.querySelectorAll('[role=tabpanel] button')].find((b) => b.textContent === 'Disconnect').click()",
    );
    await untilPanel(app, (text) => text.includes("Submit"), "the key form");
    expect(
      await app.session.execute(
        "const input = document.querySelector('[role=tabpanel] input'); return [input.type, input.placeholder, input.value]",
      ),
    ).toEqual(["password", "Open AI Key", ""]);
    expect(await app.session.execute("return localStorage.getItem('ChatGptKey')")).toBeNull();
    await saveScreenshot(app.session, "openai-disconnected");
  });

  it("an endless fast reply is read only as the page takes it: the page answers throughout, memory stays bounded, the node fails at the bound and the connection is closed", async () => {
    // A bit of text, then 512 KiB chunks whose filler the client does not read, without end: only
    // the bound on the reply's size stops them, after the most bytes of any bound.
    const filler = 512 * 1024;
    // After the first chunk the reply waits until the page has answered once while it is open, so
    // one answer always falls mid-stream however fast the page takes the reply in.
    let answeredMidStream!: () => void;
    const midStreamAnswer = new Promise<void>((resolve) => (answeredMidStream = resolve));
    openAi.chatSteps = async function* () {
      yield { content: "x" };
      await midStreamAnswer;
      for (;;) {
        yield { filler };
        yield { content: "x" };
      }
    };
    openAi.streamedBytes = 0;
    const chat = printedChat(10, "forever");
    await startWithProject(
      app,
      "Endless",
      projectText(
        "Endless",
        [{ id: 1, package: "Utils", schema: "Kestrolune Started" }, ...chat.nodes],
        [[1, "exec", 10, "exec"], ...chat.links],
      ),
      { ...printOutputOpen, ChatGptKey: JSON.stringify(key) },
    );
    const page = pagePid(app);
    const startMiB = anonMiB(page);
    const logged = await watchConsole();
    await until(
      () => openAi.openStreams,
      (n) => n === 1,
      "the endless reply",
      20_000,
    );
    // The page is asked a trivial evaluation over and over while the reply comes in; each
    // answer's delay is noted, and the web process's memory is sampled all along.
    const delays: number[] = [];
    const { result: texts, peak } = await peakAnonMiBDuring(page, async () => {
      const giveUp = performance.now() + 120_000;
      for (;;) {
        if (performance.now() > giveUp) throw new Error("the node did not fail within 120 s");
        const asked = performance.now();
        expect(await app.session.execute<number>("return 1 + 1")).toBe(2);
        delays.push(performance.now() - asked);
        answeredMidStream();
        const seen = await logged();
        if (seen.some((text) => text.includes("The reply from OpenAI was cut off"))) return seen;
      }
    });
    const slowestMs = Math.round(Math.max(...delays));
    console.info(
      `page answers while the reply streamed: ${delays.length}, slowest ${slowestMs} ms; ` +
        `web process ${Math.round(startMiB)} MiB at the start, peak ${Math.round(peak)} MiB; ` +
        `the stand-in wrote ${Math.round(openAi.streamedBytes / 1024 / 1024)} MiB`,
    );
    expect(texts.find((t) => t.includes("cut off"))).toContain("The reply from OpenAI was cut off: it grew past 64 MiB");
    // The stand-in sees the connection closed, and wrote little beyond what the page took in.
    await until(
      () => openAi.openStreams,
      (n) => n === 0,
      "the stand-in to see the reply's connection closed",
      10_000,
    );
    expect(openAi.streamedBytes).toBeLessThan(2 * 64 * 1024 * 1024);
    expect(delays.length).toBeGreaterThan(1);
    // A generous bound: a page that takes the reply in without flow control stops answering for
    // many seconds.
    expect(slowestMs).toBeLessThan(2_000);
    expect(peak - startMiB).toBeLessThan(512);
    // The page still answers once the reply is gone.
    expect(await app.session.execute<number>("return 1 + 1")).toBe(2);
    // Each chunk is written to the console, cut to a bounded beginning.
    expect(Math.max(...texts.map((t) => t.length))).toBeLessThan(4_000);
    // Stream ran with the text so far; Completed never did.
    const printed = await printedTexts(app);
    expect(printed.length).toBeGreaterThan(0);
    expect(printed.every((t) => /^x+$/.test(t))).toBe(true);
  }, 300_000);
});
