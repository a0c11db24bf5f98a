// The SpeakerBot package's state: the stored URL and the socket to SpeakerBot.
import { type Option, persistedSetting, type SettingSetter } from "@kestrolune/engine";
import type { Accessor } from "solid-js";
import { z } from "zod";
import { consoleText } from "../shared/consoleText";
import type { OpenSocket } from "../shared/connection/pageSocket";
import { keepSocketOnUrl, type WsState } from "../shared/urlSocket";

// A URL, whatever the key says.
export const urlKey = "SpeakerBotPort";

export interface SpeakerBotContext {
  url: Accessor<Option<string>>;
  setUrl: SettingSetter<string>;
  state: Accessor<WsState>;
}

/** Call inside the package's root. */
export function createSpeakerBotContext(open?: OpenSocket): SpeakerBotContext {
  // Writing the same URL again reconnects, so equal writes notify too.
  const [url, setUrl] = persistedSetting(urlKey, z.string(), { notifyEqual: true });
  // SpeakerBot's answers are only shown on the console; nothing acts on them.
  const state = keepSocketOnUrl({ url, open, received: (data) => console.log(consoleText(data)) });
  return { url, setUrl, state };
}
