// The OpenAi package's state: the stored API key and the client built from it.
import { None, type Option, persistedSetting, type SettingSetter, Some } from "@kestrolune/engine";
import { serviceUrl, streamingNativeFetch } from "@kestrolune/bridge";
import type { ChatCompletionCreateParamsStreaming } from "openai/resources/chat/completions";
import type { ImageGenerateParamsNonStreaming } from "openai/resources/images";
import { createEffect, createSignal, type Accessor, type Setter } from "solid-js";
import { z } from "zod";
import { lazyOnce } from "../shared/lazyOnce";
import type { ChatChunk } from "./chatStream";
import { openAiApiRoot } from "./endpoints";
import { limitedFetch, replyLimits, type ReplyLimits } from "./replyLimits";

export const keyStorageKey = "ChatGptKey";

/** What the nodes use of the OpenAI client. */
export interface OpenAiClient {
  apiKey: string | null;
  chat: {
    completions: {
      create(body: ChatCompletionCreateParamsStreaming): PromiseLike<AsyncIterable<ChatChunk>>;
    };
  };
  images: {
    generate(body: ImageGenerateParamsNonStreaming): PromiseLike<{ data?: { url?: string; revised_prompt?: string }[] }>;
  };
}

export type MakeClient = (apiKey: string) => OpenAiClient;

/**
 * Clients that run in the page, with the key as bearer credential, and whose replies are
 * bounded. They send through the host's fetch by default: it reads a reply from the server
 * only as the page takes it in and closes the connection once the reply is let go, where the
 * page's own fetch takes in whatever the server sends. The client library is loaded on the
 * first request, so it does not weigh on the page's start.
 */
export const openAiClientMaker =
  (limits: ReplyLimits, send: typeof globalThis.fetch = streamingNativeFetch): MakeClient =>
  (apiKey) => {
    const library = lazyOnce(async () => {
      const { default: OpenAI } = await import("openai");
      const fetch = limitedFetch(send, limits);
      return new OpenAI({ apiKey, dangerouslyAllowBrowser: true, baseURL: serviceUrl(openAiApiRoot), fetch });
    });
    return {
      apiKey,
      chat: { completions: { create: async (body) => (await library()).chat.completions.create(body) } },
      images: { generate: async (body) => (await library()).images.generate(body) },
    };
  };

export const makeOpenAiClient: MakeClient = openAiClientMaker(replyLimits);

export interface OpenAiContext {
  key: Accessor<Option<string>>;
  setKey: SettingSetter<string>;
  state: Accessor<Option<OpenAiClient>>;
  setState: Setter<Option<OpenAiClient>>;
}

/** Call inside the package's root. */
export function createOpenAiContext(makeClient: MakeClient = makeOpenAiClient): OpenAiContext {
  const [key, setKey] = persistedSetting(keyStorageKey, z.string());
  const [state, setState] = createSignal<Option<OpenAiClient>>(None);
  createEffect(() => {
    const current = key();
    setState(() => (current.isSome() ? Some(makeClient(current.value)) : None));
  });
  return { key, setKey, state, setState };
}
