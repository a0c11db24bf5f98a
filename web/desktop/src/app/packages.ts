import {
  customEventsPackage,
  jsonPackage,
  listPackage,
  logicPackage,
  mapPackage,
  utilsPackage,
  variablesPackage,
  type Core,
  type Package,
} from "@kestrolune/engine";
import { Shell, type RpcClient } from "@kestrolune/bridge";
import { createDiscordPackage, createGlobalMouseKeyboardPackage, createMidiPackage, createTwitchPackage } from "@kestrolune/integrations";
import { createGoXLRPackage, createOpenAiPackage, createSpeakerBotPackage } from "@kestrolune/integrations";
import { createObsPackage } from "@kestrolune/integrations";
import {
  createAudioPackage,
  createFsPackage,
  createHttpRequestsPackage,
  createKeyboardInputsPackage,
  createLocalstoragePackage,
  createStreamDeckPackage,
  createWebsocketPackage,
  createWebSocketServerPackage,
} from "@kestrolune/integrations";
import { createStreamlabsPackage, createVTubeStudioPackage } from "@kestrolune/integrations";
import type { WebSocketServerApi } from "./webSocketServerApi";

/** What the factories that need more than the core receive. */
export interface PackageServices {
  webSocketServers: WebSocketServerApi;
  rpc: Pick<RpcClient, "query">;
}

export type Slot = { name: string; factory: (core: Core) => Package };

/**
 * Every package in its fixed registration order; this order decides which package a schema
 * lookup and the pickers see first until the Connections list re-sorts them by name. A new
 * package goes in at its place in this order, not at the end.
 */
export function packageSlots(services: PackageServices): Slot[] {
  return [
    { name: "Audio", factory: () => createAudioPackage({ prepareURL: (path) => Shell.convertFileSrc(path) }) },
    { name: "Discord", factory: (core) => createDiscordPackage(core) },
    { name: "FS", factory: () => createFsPackage({ list: (path) => services.rpc.query(["fs.list", path]) }) },
    { name: "GoXLR", factory: () => createGoXLRPackage() },
    { name: "HTTP Requests", factory: createHttpRequestsPackage },
    { name: "JSON", factory: jsonPackage },
    { name: "Keyboard Inputs", factory: createKeyboardInputsPackage },
    { name: "List", factory: listPackage },
    { name: "Localstorage", factory: createLocalstoragePackage },
    { name: "Logic", factory: logicPackage },
    { name: "Map", factory: mapPackage },
    { name: "OBS Websocket", factory: () => createObsPackage() },
    { name: "Stream Deck WebSocket", factory: () => createStreamDeckPackage(services.webSocketServers) },
    { name: "Streamlabs", factory: (core) => createStreamlabsPackage(core) },
    { name: "Twitch Events", factory: (core) => createTwitchPackage(core) },
    { name: "Utils", factory: utilsPackage },
    { name: "OpenAi", factory: () => createOpenAiPackage() },
    { name: "Websocket", factory: () => createWebsocketPackage() },
    { name: "Variables", factory: variablesPackage },
    { name: "Custom Events", factory: customEventsPackage },
    { name: "SpeakerBot", factory: () => createSpeakerBotPackage() },
    { name: "WebSocket Server", factory: () => createWebSocketServerPackage(services.webSocketServers) },
    { name: "Global Mouse & Keyboard", factory: () => createGlobalMouseKeyboardPackage() },
    { name: "MIDI", factory: () => createMidiPackage() },
    { name: "VTube Studio", factory: () => createVTubeStudioPackage() },
  ];
}

/** Registers every package in its slot's order. */
export function registerPackages(core: Core, services: PackageServices): void {
  for (const slot of packageSlots(services)) core.registerPackage(slot.factory);
}
