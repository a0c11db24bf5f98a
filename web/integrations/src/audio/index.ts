export { createAudioPackage, type AudioHost } from "./package";
