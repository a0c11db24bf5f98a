/** Chat text goes out as one IRC line: each CR, LF or CRLF becomes one space. */
export function oneLine(text: string): string {
  return text.replace(/\r\n|\r|\n/g, " ");
}

/** The channel key of the counts: lower case, without "#". */
export function channelKey(name: string): string {
  return name.replace(/^#/, "").toLowerCase();
}

/** tmi.js's texts for a login the server refused. */
const refusals = ["Login unsuccessful", "Login authentication failed", "Error logging in", "Improperly formatted auth"];

export function isLoginRefusal(reason: unknown): boolean {
  return typeof reason === "string" && refusals.some((text) => reason.includes(text));
}
