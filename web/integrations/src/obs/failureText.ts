// Why an OBS connection ended, in the words its row in the panel shows. The client reports a
// socket's end as a close code with OBS's own reason (a developer's sentence, or nothing when the
// socket merely failed); the user wants to know what to change: the password, the address, OBS.

/** How a socket ended: its close code and the reason sent with it. */
export interface ObsClose {
  code: number;
  reason: string;
}

/** What the text depends on beside the close itself. */
export interface ObsCloseContext {
  /** The instance's URL as entered. */
  url: string;
  /** The socket had opened (the WebSocket handshake was done) before it ended. */
  opened: boolean;
  /** A non-empty password was sent; an empty one sends no authentication. */
  password: boolean;
}

/** OBS closes with this when the authentication is missing or wrong. */
const authenticationFailed = 4009;

/**
 * A socket that failed without a close frame: refused, reset or cut. The page's WebSocket says
 * 1006; the client library reports a socket error as -1.
 */
const failedSocket = new Set([-1, 1006]);

/** Codes of an orderly close that say nothing more than that. */
const plainClose = new Set([1000, 1001, 1005]);

/** "host:port" of the URL, which is what the user checks against OBS's server settings. */
function addressOf(url: string): string {
  try {
    return new URL(url).host || url;
  } catch {
    return url;
  }
}

export function obsCloseText(close: ObsClose, at: ObsCloseContext): string {
  if (close.code === authenticationFailed) return at.password ? "OBS refused the password" : "OBS asks for a password";
  if (failedSocket.has(close.code)) return at.opened ? "The connection to OBS was lost" : `Nothing answers at ${addressOf(at.url)}`;
  const reason = close.reason.trim();
  if (reason !== "") return `OBS closed the connection: ${reason}`;
  return plainClose.has(close.code) ? "OBS closed the connection" : `OBS closed the connection (code ${close.code})`;
}
