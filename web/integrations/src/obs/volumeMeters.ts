// Volume meter events are high-volume, so an instance subscribes to them only while a node
// listens: the first listener on a client re-identifies it with the meters bit, the last one
// to go re-identifies it without. Every connection starts without it.
import { eventSubscriptions, eventSubscriptionsWithMeters, type ObsClient } from "./client";

export interface MeterSubscriptions {
  /** Counts a listener on the client; the returned function ends it (once). */
  watch(client: ObsClient): () => void;
}

function reidentify(client: ObsClient, subscriptions: number): void {
  // A client that has closed meanwhile has nothing left to change.
  client.reidentify(subscriptions).catch(() => undefined);
}

export function createMeterSubscriptions(): MeterSubscriptions {
  const listeners = new Map<ObsClient, number>();
  return {
    watch(client) {
      const count = (listeners.get(client) ?? 0) + 1;
      listeners.set(client, count);
      if (count === 1) reidentify(client, eventSubscriptionsWithMeters);
      let ended = false;
      return () => {
        if (ended) return;
        ended = true;
        const left = listeners.get(client)! - 1;
        if (left > 0) return void listeners.set(client, left);
        listeners.delete(client);
        reidentify(client, eventSubscriptions);
      };
    },
  };
}
