export { createAudioPackage, audioStoppedEvent, type AudioHost } from "./package";
