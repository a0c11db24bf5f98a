// Message ids seen lately, so a notification delivered again (after a reconnect or a session
// handover) is dropped. Bounded by age and by count: ids are kept in arrival order and the
// oldest go first.

export interface SeenMessages {
  /** True the first time an id is offered within the window, false for a repeat. */
  firstSeen(id: string): boolean;
}

export function createSeenMessages(options: { windowMs: number; maxIds: number; now?: () => number }): SeenMessages {
  const now = options.now ?? Date.now;
  const seen = new Map<string, number>();
  const forgetOld = (time: number) => {
    for (const [id, at] of seen) {
      if (time - at < options.windowMs && seen.size <= options.maxIds) break;
      seen.delete(id);
    }
  };
  return {
    firstSeen(id) {
      const time = now();
      forgetOld(time);
      if (seen.has(id)) return false;
      seen.set(id, time);
      if (seen.size > options.maxIds) forgetOld(time);
      return true;
    },
  };
}
