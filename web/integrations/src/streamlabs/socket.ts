// One connection to the Streamlabs socket API (socket.io protocol v2) and how its events move
// the package's state: connect → connected; a drop the library recovers from → connecting; the
// server refusing the token (an "error" that is never retried), the server closing the
// connection, or the library giving up → disconnected with the reason, the socket closed.
import { io } from "../shared/connection/clientLibraries";
import type { ConnectionState } from "@kestrolune/ui";
import { serviceUrl } from "@kestrolune/bridge";
import { attemptDeadline, attemptLimitMs, type AttemptDeadline } from "../shared/attemptLimit";
import { streamlabsSocketUrl } from "./endpoints";

export type StreamlabsSocket = SocketIOClient.Socket;

export interface SocketState {
  type: ConnectionState;
  socket?: StreamlabsSocket;
  /** Why a connection ended, for the panel. */
  reason?: string;
}

export interface SocketOptions {
  /** Attempts the library makes after a failed or dropped connection before it gives up. */
  reconnectionAttempts: number;
  /** How long the server may take to confirm the connection once the transport is open. */
  attemptLimit?: number;
}

export const defaultSocketOptions: SocketOptions = { reconnectionAttempts: 10, attemptLimit: attemptLimitMs };

export const gaveUpReason = "Streamlabs could not be reached";
export const serverClosedReason = "Streamlabs closed the connection";

/** The reason text of a refusal the server sent: its message, or the value as text. */
export function refusalText(data: unknown): string {
  if (typeof data === "string") return data;
  if (typeof data === "object" && data !== null && typeof (data as { message?: unknown }).message === "string")
    return (data as { message: string }).message;
  return "Streamlabs refused the connection";
}

/**
 * Opens the socket and reports its state and events until the returned function closes it;
 * after that nothing is reported.
 */
export function openStreamlabsSocket(
  token: string,
  report: { state(state: SocketState): void; event(value: unknown): void },
  options: SocketOptions = defaultSocketOptions,
): () => void {
  const socket = io(serviceUrl(streamlabsSocketUrl), {
    transports: ["websocket"],
    autoConnect: false,
    forceNew: true,
    query: { token },
    reconnectionAttempts: options.reconnectionAttempts,
  });
  let open = true;
  // The library limits the transport's opening itself, but then waits for the server's connect
  // packet without a limit: a server that never sends it would keep the state connecting.
  let deadline: AttemptDeadline | undefined;
  const settled = () => {
    deadline?.clear();
    deadline = undefined;
  };
  const close = () => {
    if (!open) return;
    open = false;
    settled();
    socket.removeAllListeners();
    socket.close();
  };
  const end = (reason: string) => {
    if (!open) return;
    close();
    report.state({ type: "disconnected", reason });
  };

  socket.on("event", (value: unknown) => open && report.event(value));
  socket.io.on("open", () => {
    settled();
    deadline = attemptDeadline((error) => end(error.message), options.attemptLimit);
  });
  socket.on("connect", () => {
    settled();
    if (open) report.state({ type: "connected", socket });
  });
  socket.on("disconnect", (reason: string) => {
    settled();
    if (!open) return;
    // The library does not come back from a namespace disconnect sent by the server.
    if (reason === "io server disconnect") end(serverClosedReason);
    else report.state({ type: "connecting", socket });
  });
  socket.on("error", (data: unknown) => {
    // Transport failures arrive as Error objects and are followed by a drop the library
    // recovers from; anything else is the server refusing this socket.
    if (data instanceof Error) return;
    end(refusalText(data));
  });
  socket.on("reconnect_failed", () => end(gaveUpReason));

  report.state({ type: "connecting", socket });
  socket.open();
  return close;
}
