export { createStreamlabsPackage } from "./package";
export type { StreamlabsAuth, StreamlabsContext } from "./context";
export type { SocketState } from "./socket";
