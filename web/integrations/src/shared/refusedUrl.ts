// The one wording for a URL the page's WebSocket refuses outright (no scheme, a bad port, not a
// URL): every package shows the same text, with the web view's own reason after it.

export function refusedUrlText(error: unknown): string {
  return `The URL was refused: ${error instanceof Error ? error.message : String(error)}`;
}
