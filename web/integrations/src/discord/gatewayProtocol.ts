// The gateway handshake as a table: Hello starts the heartbeat, the first heartbeat
// acknowledgement sends Identify, and from then on the connection counts as connected.

/** Discord's guild-messages (512) and message-content (32768) intents. */
export const gatewayIntents = 33280;

export const identifyProperties = { os: "linux", browser: "Kestrolune", device: "Kestrolune" } as const;

export type GatewayState = "AwaitingHello" | "AwaitingHeartbeatAck" | "Connected";

export interface GatewayMessage {
  op: number;
  d?: unknown;
  s?: number | null;
  t?: string | null;
}

export type GatewayAction = { kind: "startHeartbeat"; intervalMs: number } | { kind: "identify" };

/**
 * The heartbeat intervals the connection accepts. Discord asks for about 41 s; an interval of
 * a few milliseconds would flood the gateway, and one past the longest timer delay would fire
 * at once, again and again.
 */
export const minHeartbeatMs = 1000;
export const maxHeartbeatMs = 2_147_483_647;

export function heartbeatIntervalFits(ms: number): boolean {
  return Number.isFinite(ms) && ms >= minHeartbeatMs && ms <= maxHeartbeatMs;
}

const hello = 10;
const heartbeatAck = 11;

/** What a message does in a state; messages the table does not name change nothing. */
export function gatewayStep(state: GatewayState, message: GatewayMessage): { next: GatewayState; action?: GatewayAction } {
  if (state === "AwaitingHello" && message.op === hello) {
    const intervalMs = (message.d as { heartbeat_interval?: unknown } | null | undefined)?.heartbeat_interval;
    return {
      next: "AwaitingHeartbeatAck",
      action: { kind: "startHeartbeat", intervalMs: typeof intervalMs === "number" ? intervalMs : NaN },
    };
  }
  if (state === "AwaitingHeartbeatAck" && message.op === heartbeatAck) return { next: "Connected", action: { kind: "identify" } };
  return { next: state };
}

export function heartbeat(sequence: number | null): string {
  return JSON.stringify({ op: 1, d: sequence });
}

export function identify(token: string): string {
  return JSON.stringify({ op: 2, d: { token, intents: gatewayIntents, properties: identifyProperties } });
}

/** The message's JSON, or undefined for text that is not a gateway message. */
export function parseGatewayMessage(text: unknown): GatewayMessage | undefined {
  if (typeof text !== "string") return undefined;
  try {
    const value = JSON.parse(text) as unknown;
    if (typeof value === "object" && value !== null && typeof (value as GatewayMessage).op === "number") return value as GatewayMessage;
  } catch {
    // Not JSON: not ours to read.
  }
  return undefined;
}
