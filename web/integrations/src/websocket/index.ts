export { createWebsocketPackage } from "./package";
export type { WebsocketContext, WebsocketRecord } from "./context";
