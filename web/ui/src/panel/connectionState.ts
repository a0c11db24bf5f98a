/** Where a package's one socket to an outside service stands. */
export type ConnectionState = "disconnected" | "connecting" | "connected";

const stateTexts: Record<ConnectionState, string> = {
  connected: "Connected",
  connecting: "Connecting",
  disconnected: "Disconnected",
};

/** The word a panel shows for a state. */
export function connectionStateText(state: ConnectionState): string {
  return stateTexts[state];
}

/** The reason worth showing beside a state: only a disconnected state explains itself, and only with a non-blank reason. */
export function shownReason(state: ConnectionState, reason: string | undefined): string | undefined {
  const trimmed = reason?.trim();
  return state === "disconnected" && trimmed ? trimmed : undefined;
}

/**
 * A package's socket to an outside service as its context holds it: where it stands, the socket
 * while there is one (under the member name the package gives it, "ws" unless told; none while
 * an attempt waits its turn), and why it went down when that is known.
 */
export type SocketConnectionState<Socket, Member extends string = "ws"> =
  | { type: "disconnected"; reason?: string }
  | ({ type: "connecting" } & { readonly [K in Member]?: Socket })
  | ({ type: "connected" } & { readonly [K in Member]: Socket });

/** The reason a connection record gives for being down, if any. */
export function connectionReason(state: { type: ConnectionState; reason?: string }): string | undefined {
  return state.type === "disconnected" ? state.reason : undefined;
}
