import { Dialog, Fs, rpcClient } from "@kestrolune/bridge";
import { installMidiAccess, midiCommands, midiEvents } from "@kestrolune/integrations";
import { pageStore } from "@kestrolune/engine";
import toast from "solid-toast";
import { appCore } from "./appCore";
import { registerPackages } from "./app/packages";
import { createProjectPersistence } from "./app/projectPersistence";
import { autosaveProject } from "./editor/projectAutosave";
import { createWebSocketServerApi } from "./app/webSocketServerApi";

export { appCore };

export const projectPersistence = createProjectPersistence({
  core: appCore,
  store: pageStore,
  shell: {
    saveDialog: (options) => Dialog.save(options),
    openDialog: (options) => Dialog.open(options),
    askDialog: (message) => Dialog.ask(message),
    readTextFile: (path) => Fs.readTextFile(path),
    writeFile: (path, text) => Fs.writeFile(path, text),
  },
  notify: { error: (message) => void toast.error(message), warn: (message) => void toast(message, { duration: 15000 }) },
  autosave: autosaveProject,
});

export const webSocketServerApi = createWebSocketServerApi(rpcClient);

// The page's MIDI ports come from the host; the MIDI package asks for them as it is built.
installMidiAccess({ commands: midiCommands, events: midiEvents });

registerPackages(appCore, { webSocketServers: webSocketServerApi, rpc: rpcClient });
