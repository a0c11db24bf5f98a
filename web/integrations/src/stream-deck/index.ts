export { createStreamDeckPackage } from "./package";
export type { StreamDeckContext, StreamDeckState } from "./context";
