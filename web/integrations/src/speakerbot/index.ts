export { createSpeakerBotPackage } from "./package";
export type { SpeakerBotContext } from "./context";
