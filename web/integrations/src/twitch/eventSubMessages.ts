// The EventSub messages a session acts on, read from the socket's text. Anything else (a
// revocation, a text that is not JSON) reads as "other" and changes nothing.

export type EventSubMessage =
  | { kind: "welcome"; sessionId: string; keepaliveSeconds: number | undefined }
  | { kind: "keepalive" }
  | { kind: "notification"; messageId: string | undefined; type: string; event: unknown }
  | { kind: "reconnect"; url: string }
  | { kind: "other" };

interface Envelope {
  metadata?: { message_type?: unknown; message_id?: unknown; subscription_type?: unknown };
  payload?: { session?: { id?: unknown; keepalive_timeout_seconds?: unknown; reconnect_url?: unknown }; event?: unknown };
}

const other: EventSubMessage = { kind: "other" };

export function readEventSubMessage(text: unknown): EventSubMessage {
  if (typeof text !== "string") return other;
  let envelope: Envelope;
  try {
    envelope = JSON.parse(text) as Envelope;
  } catch {
    return other;
  }
  if (envelope === null || typeof envelope !== "object") return other;
  const metadata = envelope.metadata ?? {};
  const session = envelope.payload?.session;
  switch (metadata.message_type) {
    case "session_welcome": {
      if (typeof session?.id !== "string") return other;
      const keepalive = session.keepalive_timeout_seconds;
      return {
        kind: "welcome",
        sessionId: session.id,
        keepaliveSeconds: typeof keepalive === "number" && keepalive > 0 ? keepalive : undefined,
      };
    }
    case "session_keepalive":
      return { kind: "keepalive" };
    case "notification":
      if (typeof metadata.subscription_type !== "string") return other;
      return {
        kind: "notification",
        messageId: typeof metadata.message_id === "string" ? metadata.message_id : undefined,
        type: metadata.subscription_type,
        event: envelope.payload?.event,
      };
    case "session_reconnect":
      return typeof session?.reconnect_url === "string" ? { kind: "reconnect", url: session.reconnect_url } : other;
    default:
      return other;
  }
}
