// The SpeakerBot package's state: the stored URL and the socket to SpeakerBot.
import { type Option, persistedSetting, type SettingSetter } from "@kestrolune/engine";
import { createSignal, type Accessor } from "solid-js";
import { z } from "zod";
import { consoleText } from "../shared/consoleText";
import { keepSocketOnUrl, type OpenSocket, type WsState } from "../shared/urlSocket";

// A URL, whatever the key says.
export const urlKey = "SpeakerBotPort";

export interface SpeakerBotContext {
  url: Accessor<Option<string>>;
  setUrl: SettingSetter<string>;
  state: Accessor<WsState>;
  setState: (state: WsState) => void;
}

/** Call inside the package's root. */
export function createSpeakerBotContext(open?: OpenSocket): SpeakerBotContext {
  // Writing the same URL again reconnects, so equal writes notify too.
  const [url, setUrl] = persistedSetting(urlKey, z.string(), { notifyEqual: true });
  const [state, setState] = createSignal<WsState>({ type: "disconnected" });
  // SpeakerBot's answers are only shown on the console; nothing acts on them.
  keepSocketOnUrl({ url, state, setState, open, received: (data) => console.log(consoleText(data)) });
  return { url, setUrl, state, setState };
}
