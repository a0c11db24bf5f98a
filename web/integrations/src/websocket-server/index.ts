export { createWebSocketServerPackage } from "./package";
export type { ServerRecord, WebSocketServerContext } from "./context";
