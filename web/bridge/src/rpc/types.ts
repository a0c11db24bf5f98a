// Shapes of the host's RPC procedures. A native test checks every line below against the
// host's own description of its procedures, so edit both sides together.

export type JsonValue = null | boolean | number | string | JsonValue[] | { [key: string]: JsonValue };
export type Entry = { Dir: string } | { File: string };
export type Message = { Text: string } | "Connected" | "Disconnected";
export type Args = { port: number; client: number | null; data: string };

export type Queries = {
  "fs.list": { input: string; result: Entry[] };
};

export type Mutations = {
  "websocket.send": { input: Args; result: null };
};

export type Subscriptions = {
  "oauth.authorize": { input: string; result: JsonValue };
  "websocket.server": { input: number; result: [number, Message] };
  "loginListen": { input: null; result: string };
};
