// The OpenAi package's nodes: a streamed chat completion and an image generation.
import { None, Some, types, type Package } from "@kestrolune/engine";
import type { ReactiveMap } from "@solid-primitives/map";
import type { ChatCompletionMessageParam } from "openai/resources/chat/completions";
import { followChatStream } from "./chatStream";
import type { OpenAiClient, OpenAiContext } from "./context";
import { secretFreeError } from "./secretText";
import { consoleText } from "../shared/consoleText";

/** Calls the API, failing with an error whose text leaves out the key. */
async function withClient<T>(ctx: OpenAiContext, call: (client: OpenAiClient) => Promise<T>): Promise<T> {
  const client = ctx.state().unwrap();
  try {
    return await call(client);
  } catch (error) {
    throw secretFreeError(error, client.apiKey);
  }
}

export function registerOpenAiNodes(pkg: Package<OpenAiContext>): void {
  const ctx = pkg.ctx;
  const model = pkg.createEnum("ChatGPT Model", (e) => [e.variant("gpt-3.5-turbo"), e.variant("gpt-4")]);

  pkg.createSchema({
    name: "ChatGPT Message",
    type: "base",
    createIO: ({ io }) => {
      io.execInput({ id: "exec" });
      return {
        message: io.dataInput({ id: "message", name: "Message", type: types.string }),
        model: io.dataInput({ id: "model", name: "Model", type: types.enum(model) }),
        history: io.dataInput({ id: "historyIn", name: "Chat History", type: types.list(types.map(types.string)) }),
        stream: io.scopeOutput({
          id: "stream",
          name: "Stream",
          scope: (s) => s.output({ id: "stream", name: "Response Stream", type: types.string }),
        }),
        complete: io.scopeOutput({
          id: "complete",
          name: "Completed",
          scope: (s) => s.output({ id: "response", name: "Response", type: types.string }),
        }),
      };
    },
    run: ({ ctx: run, io }) =>
      withClient(ctx, async (client) => {
        const history = run.getInput(io.history) as ReactiveMap<string, string>[];
        // The graph's history entries name their role as text; the API judges it.
        const messages = history.map((entry) => ({ role: entry.get("role"), content: entry.get("content") }) as ChatCompletionMessageParam);
        messages.push({ role: "user", content: run.getInput(io.message) });
        const chunks = await client.chat.completions.create({
          messages,
          model: (run.getInput(io.model) as { variant: string }).variant,
          stream: true,
        });
        // Scope runs are started one after another without waiting for them.
        await followChatStream(chunks, {
          chunk: (chunk) => console.log(consoleText(chunk)),
          stream: (text) => void run.execScope(io.stream, { stream: text }),
          completed: (text) => void run.execScope(io.complete, { response: text }),
        });
      }),
  });

  pkg.createSchema({
    name: "Dall E Image Generation",
    type: "exec",
    createIO: ({ io }) => ({
      prompt: io.dataInput({ id: "prompt", name: "Prompt", type: types.string }),
      url: io.dataOutput({ id: "url", name: "Image URL", type: types.string }),
      revised: io.dataOutput({ id: "revised", name: "Revised Prompt", type: types.option(types.string) }),
    }),
    run: ({ ctx: run, io }) =>
      withClient(ctx, async (client) => {
        const reply = await client.images.generate({
          model: "dall-e-3",
          prompt: run.getInput(io.prompt),
          response_format: "url",
          size: "1024x1024",
          style: "vivid",
        });
        const image = reply.data?.[0];
        if (image === undefined) return;
        run.setOutput(io.url, image.url ?? "");
        run.setOutput(io.revised, image.revised_prompt === undefined ? None : Some(image.revised_prompt));
      }),
  });
}
