/** Where runs nobody waits for end: the console, never the graph's print output. */
export function reportUnawaitedFailure(error: unknown): void {
  console.error("Graph run failed:", error);
}
