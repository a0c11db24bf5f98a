import type { Core, Credential } from "@kestrolune/engine";

/**
 * At most one credential refresh per account at a time: callers that ask while one is under
 * way wait for that one.
 */
export function createSharedRefresh(core: Pick<Core, "refreshCredential">, provider: string): (id: string) => Promise<Credential> {
  const running = new Map<string, Promise<Credential>>();
  return (id) => {
    let refresh = running.get(id);
    if (refresh === undefined) {
      refresh = core.refreshCredential(provider, id).finally(() => running.delete(id));
      running.set(id, refresh);
    }
    return refresh;
  };
}
