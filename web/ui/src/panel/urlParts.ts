/**
 * A web address cut after each run of slashes ("https://", "host/", "path"): the places where a
 * line may break without cutting a word, such as a host name at its hyphen.
 */
export function urlParts(url: string): string[] {
  return (url.match(/[^/]*\/*/g) ?? []).filter((part) => part !== "");
}
