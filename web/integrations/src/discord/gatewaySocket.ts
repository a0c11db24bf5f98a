// Bots' gateway connections over the page's WebSocket, one per bot: the handshake of
// gatewayProtocol and the heartbeat for as long as the socket is open. The keyed connections
// hold the state, the time limit of the opening, Hello and first acknowledgement, and the rule
// that a closed gateway is not reopened.
import { serviceUrl } from "@kestrolune/bridge";
import { createKeyedConnections, type ConnectionAttempt, type KeyedConnections } from "../shared/connection/keyedConnections";
import { openPageSocket, type OpenSocket } from "../shared/connection/pageSocket";
import { discordGatewayUrl } from "./endpoints";
import { gatewayStep, heartbeat, heartbeatIntervalFits, identify, parseGatewayMessage, type GatewayState } from "./gatewayProtocol";

export const gatewayClosedEarly = "The gateway closed before the bot could identify";

export const refusedHeartbeat = (ms: number) => `The gateway asked for a heartbeat every ${ms} ms`;

const socketOpen = 1;

/** Opens the gateway for a bot token; the attempt connects once Identify is sent. */
function openGateway(token: string, attempt: ConnectionAttempt, open: OpenSocket): WebSocket {
  const socket = open(serviceUrl(`${discordGatewayUrl}/?v=6&encoding=json`));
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
      if (!heartbeatIntervalFits(every)) {
        attempt.ended(refusedHeartbeat(every));
        socket.close();
        return;
      }
      sendIfOpen(heartbeat(null));
      timer = setInterval(() => sendIfOpen(heartbeat(sequence)), every);
    } else if (step.action?.kind === "identify") {
      sendIfOpen(identify(token));
      attempt.connected();
    }
  });
  const closed = () => {
    clearInterval(timer);
    attempt.ended(state === "Connected" ? undefined : gatewayClosedEarly);
  };
  socket.addEventListener("error", closed);
  socket.addEventListener("close", closed);
  return socket;
}

/** Bot user id to its gateway connection; `tokenOf` names the bot's token. */
export function createGatewayConnections(
  tokenOf: (botId: string) => string,
  open: OpenSocket = openPageSocket,
  limitMs?: number,
): KeyedConnections<string, WebSocket> {
  return createKeyedConnections<string, WebSocket>({
    open: (botId, attempt) => openGateway(tokenOf(botId), attempt, open),
    close: (socket) => socket.close(),
    limitMs,
  });
}
