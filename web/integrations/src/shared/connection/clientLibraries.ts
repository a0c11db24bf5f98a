// The socket client libraries the packages speak through. They are reached only from here, as
// the page's WebSocket is only made in pageSocket, so that every connection a package opens goes
// through this folder.
export { default as OBSWebSocket, OBSWebSocketError } from "obs-websocket-js/json";
export { default as io } from "socket.io-client";
export { default as tmi } from "tmi.js";
export { ApiClient } from "vtubestudio";
