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
export { createDiscordPackage, type Bot, type DiscordAccount, type DiscordContext } from "./discord";
export { lazyOnce } from "./shared/lazyOnce";
export type { Account } from "./shared/account";
export { createTwitchPackage, type TwitchContext } from "./twitch";
export { createWebsocketPackage, type WebsocketContext, type WebsocketRecord } from "./websocket";
export { createWebSocketServerPackage, type ServerRecord, type WebSocketServerContext } from "./websocket-server";
export { createStreamDeckPackage, type StreamDeckContext, type StreamDeckState } from "./stream-deck";
export { startFailureText, type WebSocketServerApi, type WebSocketServerItem } from "./shared/webSocketServerApi";
export { createVTubeStudioPackage, type VTubeStudioContext, type VTubeStudioInstance } from "./vtube-studio";
export { createStreamlabsPackage, type StreamlabsAuth, type StreamlabsContext } from "./streamlabs";
