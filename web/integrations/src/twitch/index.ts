export { createTwitchPackage } from "./package";
export type { TwitchContext } from "./context";
