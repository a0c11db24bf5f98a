// The OpenAI API under "/v1": streamed chat completions as server-sent events and image
// generations, for the keys it accepts; any other key gets the API's 401, whose message quotes
// the key it was sent.
import type { ServerResponse } from "node:http";
import { header, sendJson, startHttpStandin, type HttpStandin, type LoggedRequest } from "./http";

/**
 * One streamed chunk: a piece of text, the reason the reply ends, or a chunk without text that
 * carries a field of `filler` characters the client does not read.
 */
export type ChatStep = { content: string } | { finish: "stop" | "length" } | { filler: number };

export interface OpenAiStandin extends HttpStandin {
  /** API keys that are accepted. */
  keys: Set<string>;
  /**
   * The chunks a chat request is answered with, by its last message's text. They are written as
   * fast as the client reads them, so an endless iterable streams until the client hangs up.
   */
  chatSteps: (lastMessage: string) => Iterable<ChatStep> | AsyncIterable<ChatStep>;
  /** Chat replies being written now. */
  openStreams: number;
  /** Bytes of chat replies written so far. */
  streamedBytes: number;
  /** The image a generation request is answered with. */
  image: { url: string; revised_prompt?: string };
}

const chunkBase = (model: string) => ({
  id: "chatcmpl-standin",
  object: "chat.completion.chunk",
  created: Math.floor(Date.now() / 1000),
  model,
});

function chunkOf(model: string, step: ChatStep, first: boolean) {
  const delta = "content" in step ? { ...(first ? { role: "assistant" } : {}), content: step.content } : {};
  const filler = "filler" in step ? { system_fingerprint: "f".repeat(step.filler) } : {};
  return { ...chunkBase(model), ...filler, choices: [{ index: 0, delta, finish_reason: "finish" in step ? step.finish : null }] };
}

function drainedOrClosed(response: ServerResponse): Promise<void> {
  return new Promise((resume) => {
    const done = () => {
      response.off("drain", done);
      response.off("close", done);
      resume();
    };
    response.on("drain", done);
    response.on("close", done);
  });
}

/** Writes the steps as server-sent events, waiting while the client is behind; stops when it hangs up. */
async function streamSteps(
  response: ServerResponse,
  model: string,
  steps: Iterable<ChatStep> | AsyncIterable<ChatStep>,
  count: (bytes: number) => void,
): Promise<void> {
  let first = true;
  for await (const step of steps) {
    if (response.destroyed) return;
    const event = `data: ${JSON.stringify(chunkOf(model, step, first))}\n\n`;
    count(Buffer.byteLength(event));
    const written = response.write(event);
    first = false;
    if (!written) await drainedOrClosed(response);
  }
  if (!response.destroyed) response.end("data: [DONE]\n\n");
}

function unauthorized(key: string) {
  return { error: { message: `Incorrect API key provided: ${key}.`, type: "invalid_request_error", param: null, code: "invalid_api_key" } };
}

export async function startOpenAi(): Promise<OpenAiStandin> {
  let self!: OpenAiStandin;
  const standin = await startHttpStandin((request: LoggedRequest, response) => {
    if (!request.path.startsWith("/v1/")) return;
    const key = (header(request, "authorization") ?? "").replace(/^Bearer /, "");
    if (!self.keys.has(key)) return sendJson(response, 401, unauthorized(key));
    const body = JSON.parse(request.body || "{}") as Record<string, unknown>;
    if (request.method === "POST" && request.path === "/v1/chat/completions") {
      const messages = (body.messages ?? []) as { content?: string }[];
      const steps = self.chatSteps(messages.at(-1)?.content ?? "");
      response.writeHead(200, { "content-type": "text/event-stream", "cache-control": "no-cache", "access-control-allow-origin": "*" });
      self.openStreams += 1;
      void streamSteps(response, String(body.model), steps, (bytes) => (self.streamedBytes += bytes)).finally(
        () => (self.openStreams -= 1),
      );
      return;
    }
    if (request.method === "POST" && request.path === "/v1/images/generations") {
      return sendJson(response, 200, { created: Math.floor(Date.now() / 1000), data: [self.image] });
    }
  });
  self = Object.assign(standin, {
    keys: new Set<string>(),
    openStreams: 0,
    streamedBytes: 0,
    chatSteps: (): ChatStep[] => [{ content: "He" }, { content: "llo" }, { finish: "stop" }],
    image: { url: `${standin.origin}/files/generated.png`, revised_prompt: "a revised prompt" },
  });
  return self;
}

/** The endpoint file's entry that sends the OpenAi package to this stand-in. */
export function openAiEndpoints(openAi: OpenAiStandin): Record<string, string> {
  return { "https://api.openai.com/v1": `${openAi.origin}/v1` };
}
