// A stand-in for the OBS WebSocket server (protocol version 5, JSON), for what the Debian OBS
// cannot show: requests its obs-websocket 5.1.0 lacks, the Identify and Reidentify masks, and
// a socket that closes while a request waits. It speaks the wire format: Hello with a
// SHA-256 challenge, Identify (close 4009 on a wrong password), Reidentify, requests,
// request batches and events. Listens on 127.0.0.1, port 0.
import { createHash, randomBytes } from "node:crypto";
import { WebSocket } from "ws";
import { startHttpStandin } from "./http";
import { anyPath, serveWebSockets } from "./webSocket";

/** ws's client, for page code under a test runner whose own WebSocket cannot connect. */
export const NodeWebSocket = WebSocket;

export interface RequestStatus {
  result: boolean;
  code: number;
  comment?: string;
}

/** What a request handler answers: response data, a failed status, or nothing yet. */
export type Reply = { data?: Record<string, unknown> } | { status: RequestStatus } | "hold";

/** A promised reply is sent when it settles (after replies to later requests, if they come first). */
export type Handler = (requestData: Record<string, unknown> | undefined) => Reply | Promise<Reply>;

export interface ObsStandIn {
  url: string;
  /** Every Identify's eventSubscriptions, in order. */
  identified: number[];
  /** Every Reidentify's eventSubscriptions, in order. */
  reidentified: number[];
  /** Every request received (batch members too), in order. */
  requests: { requestType: string; requestData?: Record<string, unknown> }[];
  /** Sockets open now. */
  openSockets(): number;
  /** Sockets ever accepted. */
  accepted(): number;
  /** The most sockets that were open at once. */
  mostOpenSockets(): number;
  handle(requestType: string, handler: Handler): void;
  emitEvent(eventType: string, eventData: Record<string, unknown>): void;
  /** Closes every client socket with the code and reason. */
  dropClients(code?: number, reason?: string): void;
  close(): Promise<void>;
}

const sha256Base64 = (text: string) => createHash("sha256").update(text).digest("base64");

const unknownRequest: RequestStatus = { result: false, code: 204, comment: "Your request type is not valid." };

export interface ObsStandInOptions {
  password?: string;
  /** Authentication texts the Hello carries instead of fresh random ones (a hostile server's). */
  salt?: string;
  challenge?: string;
}

export async function startObsStandIn(options: ObsStandInOptions = {}): Promise<ObsStandIn> {
  const http = await startHttpStandin(() => undefined);
  const server = serveWebSockets(http, anyPath, (socket) => accept(socket), {
    handleProtocols: (protocols) => (protocols.has("obswebsocket.json") ? "obswebsocket.json" : false),
  });
  const handlers = new Map<string, Handler>();
  const identifiedSockets = new Set<WebSocket>();
  const standIn: ObsStandIn = {
    url: `ws://127.0.0.1:${http.port}`,
    identified: [],
    reidentified: [],
    requests: [],
    openSockets: () => server.clients.size,
    accepted: () => acceptedCount,
    mostOpenSockets: () => mostOpen,
    handle: (requestType, handler) => void handlers.set(requestType, handler),
    emitEvent: (eventType, eventData) => {
      for (const socket of identifiedSockets) socket.send(JSON.stringify({ op: 5, d: { eventType, eventIntent: 0, eventData } }));
    },
    dropClients: (code = 1011, reason = "") => {
      for (const socket of server.clients) socket.close(code, reason);
    },
    close: server.close,
  };
  let acceptedCount = 0;
  let mostOpen = 0;

  const response = (requestType: string, reply: Reply) => {
    if (reply === "hold") return undefined;
    if ("status" in reply) return { requestType, requestStatus: reply.status };
    return { requestType, requestStatus: { result: true, code: 100 }, responseData: reply.data };
  };

  /** The response to one request, or undefined while it is held. */
  const answer = (requestType: string, requestData: Record<string, unknown> | undefined) => {
    standIn.requests.push(requestData === undefined ? { requestType } : { requestType, requestData });
    const handler = handlers.get(requestType);
    if (handler === undefined) return { requestType, requestStatus: unknownRequest };
    const reply = handler(requestData);
    return reply instanceof Promise ? reply.then((later) => response(requestType, later)) : response(requestType, reply);
  };

  function accept(socket: WebSocket) {
    acceptedCount++;
    mostOpen = Math.max(mostOpen, server.clients.size);
    const salt = options.salt ?? randomBytes(16).toString("base64");
    const challenge = options.challenge ?? randomBytes(16).toString("base64");
    const send = (op: number, d: unknown) => socket.send(JSON.stringify({ op, d }));
    socket.on("close", () => identifiedSockets.delete(socket));
    socket.on("message", (raw) => {
      const { op, d } = JSON.parse(String(raw)) as { op: number; d: Record<string, unknown> };
      switch (op) {
        case 1: {
          if (options.password !== undefined) {
            const expected = sha256Base64(sha256Base64(options.password + salt) + challenge);
            if (d.authentication !== expected) return socket.close(4009, "Authentication failed.");
          }
          standIn.identified.push(d.eventSubscriptions as number);
          identifiedSockets.add(socket);
          return send(2, { negotiatedRpcVersion: 1 });
        }
        case 3:
          standIn.reidentified.push(d.eventSubscriptions as number);
          return send(2, { negotiatedRpcVersion: 1 });
        case 6: {
          return void Promise.resolve(answer(d.requestType as string, d.requestData as Record<string, unknown> | undefined)).then(
            (response) => {
              if (response) send(7, { requestId: d.requestId, ...response });
            },
          );
        }
        case 8: {
          const requests = d.requests as { requestType: string; requestData?: Record<string, unknown> }[];
          return void Promise.all(requests.map((request) => answer(request.requestType, request.requestData))).then((results) => {
            if (results.every((result) => result !== undefined)) send(9, { requestId: d.requestId, results });
          });
        }
      }
    });
    const hello: Record<string, unknown> = { obsWebSocketVersion: "5.1.0", rpcVersion: 1 };
    if (options.password !== undefined) hello.authentication = { challenge, salt };
    send(0, hello);
  }
  return standIn;
}
