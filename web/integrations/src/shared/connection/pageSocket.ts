// The one place a package's page WebSocket is made. Packages take an `OpenSocket` so tests can
// hand them a Node client instead of the page's.

export type OpenSocket = (url: string, protocols?: string) => WebSocket;

export const openPageSocket: OpenSocket = (url, protocols) => new WebSocket(url, protocols);
