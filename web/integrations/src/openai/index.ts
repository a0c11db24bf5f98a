export { createOpenAiPackage } from "./package";
export type { OpenAiContext, OpenAiClient } from "./context";
