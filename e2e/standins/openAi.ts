// The OpenAI API under "/v1": streamed chat completions as server-sent events and image
// generations, for the keys it accepts; any other key gets the API's 401, whose message quotes
// the key it was sent.
import { header, sendJson, startHttpStandin, type HttpStandin, type LoggedRequest } from "./http";

/** One streamed chunk: a piece of text, or the reason the reply ends. */
export type ChatStep = { content: string } | { finish: "stop" | "length" };

export interface OpenAiStandin extends HttpStandin {
  /** API keys that are accepted. */
  keys: Set<string>;
  /** The chunks a chat request is answered with, by its last message's text. */
  chatSteps: (lastMessage: string) => ChatStep[];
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
  return { ...chunkBase(model), choices: [{ index: 0, delta, finish_reason: "finish" in step ? step.finish : null }] };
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
      steps.forEach((step, index) => response.write(`data: ${JSON.stringify(chunkOf(String(body.model), step, index === 0))}\n\n`));
      response.end("data: [DONE]\n\n");
      return;
    }
    if (request.method === "POST" && request.path === "/v1/images/generations") {
      return sendJson(response, 200, { created: Math.floor(Date.now() / 1000), data: [self.image] });
    }
  });
  self = Object.assign(standin, {
    keys: new Set<string>(),
    chatSteps: (): ChatStep[] => [{ content: "He" }, { content: "llo" }, { finish: "stop" }],
    image: { url: `${standin.origin}/files/generated.png`, revised_prompt: "a revised prompt" },
  });
  return self;
}

/** The endpoint file's entry that sends the OpenAi package to this stand-in. */
export function openAiEndpoints(openAi: OpenAiStandin): Record<string, string> {
  return { "https://api.openai.com/v1": `${openAi.origin}/v1` };
}
