// Where a package's panel is found, for hints that send the user there: the Connections
// dialog opens from the header's plug button.

/** "in Connections (the plug icon) → " and the package's tab. */
export function inConnections(packageName: string): string {
  return `in Connections (the plug icon) → ${packageName}`;
}
