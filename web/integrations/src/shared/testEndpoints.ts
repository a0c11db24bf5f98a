// Stand-in for the bridge's endpoint mapping until it is on main.
let endpoints: [string, string][] = [];

export function setTestEndpoints(map: Record<string, string>): void {
  endpoints = Object.entries(map).sort(([a], [b]) => b.length - a.length);
}

export function serviceUrl(url: string): string {
  for (const [prefix, replacement] of endpoints) if (url.startsWith(prefix)) return replacement + url.slice(prefix.length);
  return url;
}
