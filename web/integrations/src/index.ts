export { createGlobalMouseKeyboardPackage } from "./global-mouse-keyboard";
export { kbMouseCommands, kbMouseEvents, type Button, type Key, type KeyDown, type KeyUp } from "./global-mouse-keyboard/plugin";
export { makePluginEvents, type PluginEventHandle, type PluginEvents, type PluginEventWindow } from "./shared/pluginEvents";
export {
  createMidiPackage,
  installMidiAccess,
  midiCommands,
  midiEvents,
  MIDIAccess,
  MIDIInput,
  MIDIMessageEvent,
  MIDIOutput,
  MIDIPort,
  type MidiContext,
  type MidiHost,
} from "./midi";
export { createAudioPackage, type AudioHost } from "./audio";
export { createFsPackage, type FsHost } from "./fs";
export { createHttpRequestsPackage } from "./http-requests";
export { createKeyboardInputsPackage } from "./keyboard-inputs";
export { createLocalstoragePackage } from "./localstorage";
export { createDiscordPackage, type Bot, type DiscordAccount, type DiscordContext } from "./discord";
export { lazyOnce } from "./shared/lazyOnce";
export type { Account } from "./shared/account";
export { unreachableWebService } from "./shared/webServiceProbe";
export { createTwitchPackage, type TwitchContext } from "./twitch";
export { createWebsocketPackage, type WebsocketContext, type WebsocketRecord } from "./websocket";
export { createWebSocketServerPackage, type ServerRecord, type WebSocketServerContext } from "./websocket-server";
export { createStreamDeckPackage, type StreamDeckContext, type StreamDeckState } from "./stream-deck";
export { startFailureText, type WebSocketServerApi, type WebSocketServerItem } from "./shared/webSocketServerApi";
export { createGoXLRPackage, type GoXLRContext } from "./goxlr";
export { createSpeakerBotPackage, type SpeakerBotContext } from "./speakerbot";
export { createOpenAiPackage, type OpenAiClient, type OpenAiContext } from "./openai";
export { createObsPackage, createObsContext, type ObsContext, type ObsInstance } from "./obs";
export { createVTubeStudioPackage, type VTubeStudioContext, type VTubeStudioInstance } from "./vtube-studio";
export { createStreamlabsPackage, type StreamlabsAuth, type StreamlabsContext } from "./streamlabs";
