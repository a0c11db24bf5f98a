/**
 * Service URL replacement for the test build. The host of a test build publishes a map from
 * service URL prefixes to local stand-ins before any page script runs; every package passes
 * each outgoing service URL through `serviceUrl` when it uses it. Release builds publish no
 * map, so the URL comes back unchanged.
 */
export type EndpointMap = Readonly<Record<string, string>>;

declare global {
  // Set by the test build's host at document start; absent everywhere else.
  var __KESTROLUNE_TEST_ENDPOINTS__: EndpointMap | undefined;
}

let replaced: EndpointMap | undefined;
let sortedFor: EndpointMap | undefined;
let sorted: ReadonlyArray<readonly [string, string]> = [];

/** For tests that run without the host: replaces the published map (undefined restores it). */
export function setTestEndpoints(map: EndpointMap | undefined): void {
  replaced = map;
}

function entriesLongestFirst(): ReadonlyArray<readonly [string, string]> {
  const map = replaced ?? globalThis.__KESTROLUNE_TEST_ENDPOINTS__;
  if (map !== sortedFor) {
    sortedFor = map;
    sorted = map ? Object.entries(map).sort(([a], [b]) => b.length - a.length) : [];
  }
  return sorted;
}

/** `url` with its start replaced when a published key is a prefix of it, the longest key first. */
export function serviceUrl(url: string): string {
  for (const [prefix, replacement] of entriesLongestFirst()) {
    if (prefix !== "" && url.startsWith(prefix)) return replacement + url.slice(prefix.length);
  }
  return url;
}
