// One bot's gateway connection over the page's WebSocket: the handshake of gatewayProtocol,
// the heartbeat for as long as the socket is open, and an attempt that always ends.
import { serviceUrl } from "@kestrolune/bridge";
import { discordGatewayUrl } from "./endpoints";
import { attemptDeadline, attemptLimitMs } from "../shared/attemptLimit";
import { refusedUrlText } from "../shared/refusedUrl";
import { gatewayStep, heartbeat, heartbeatIntervalFits, identify, parseGatewayMessage, type GatewayState } from "./gatewayProtocol";

export type OpenSocket = (url: string) => WebSocket;

export const gatewayClosedEarly = "The gateway closed before the bot could identify";

export const refusedHeartbeat = (ms: number) => `The gateway asked for a heartbeat every ${ms} ms`;

const socketOpen = 1;

export const openPageSocket: OpenSocket = (url) => new WebSocket(url);

/**
 * Opens the gateway for a bot token and resolves with the socket once Identify is sent.
 * `onClose` is called once when that socket closes, whenever that is.
 */
export function openGateway(
  token: string,
  onClose: (socket: WebSocket) => void,
  open: OpenSocket = openPageSocket,
  limitMs = attemptLimitMs,
): Promise<WebSocket> {
  return new Promise((resolve, reject) => {
    let socket: WebSocket;
    try {
      socket = open(serviceUrl(`${discordGatewayUrl}/?v=6&encoding=json`));
    } catch (error) {
      reject(new Error(refusedUrlText(error)));
      return;
    }
    // The opening, Hello and the first acknowledgement have a time limit; a failed attempt is
    // not repeated, as for a gateway that closes.
    const fail = (error: Error) => {
      deadline.clear();
      reject(error);
      socket.close();
    };
    const deadline = attemptDeadline(fail, limitMs);
    let state: GatewayState = "AwaitingHello";
    let sequence: number | null = null;
    let timer: ReturnType<typeof setInterval> | undefined;
    const sendIfOpen = (text: string) => {
      if (socket.readyState === socketOpen) socket.send(text);
    };

    socket.addEventListener("message", (event: MessageEvent) => {
      const message = parseGatewayMessage(event.data);
      if (message === undefined) return;
      if (typeof message.s === "number") sequence = message.s;
      const step = gatewayStep(state, message);
      state = step.next;
      if (step.action?.kind === "startHeartbeat") {
        const every = step.action.intervalMs;
        if (!heartbeatIntervalFits(every)) return fail(new Error(refusedHeartbeat(every)));
        sendIfOpen(heartbeat(null));
        timer = setInterval(() => sendIfOpen(heartbeat(sequence)), every);
      } else if (step.action?.kind === "identify") {
        deadline.clear();
        sendIfOpen(identify(token));
        resolve(socket);
      }
    });
    socket.addEventListener("error", () => {
      if (state !== "Connected") reject(new Error(gatewayClosedEarly));
    });
    socket.addEventListener("close", () => {
      deadline.clear();
      clearInterval(timer);
      if (state !== "Connected") reject(new Error(gatewayClosedEarly));
      onClose(socket);
    });
  });
}
