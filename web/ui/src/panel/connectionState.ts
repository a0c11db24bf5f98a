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
