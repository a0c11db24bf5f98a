/**
 * The project name a file path suggests: its last segment (after the last "/" or "\"), up to the
 * first ".". Null when that leaves nothing, so the current name stays.
 */
export function projectNameFromPath(path: string): string | null {
  const segment = path.slice(Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\")) + 1);
  const name = segment.split(".")[0] ?? "";
  return name === "" ? null : name;
}
