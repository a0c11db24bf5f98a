// Long loops over a peer's data give the page a turn now and then, so it keeps drawing and
// answering while a large reply is worked through.

export interface PageTurns {
  /** Resolves at once while the loop has run briefly; otherwise after the page's other work. */
  maybeYield(): Promise<void> | undefined;
}

export function pageTurns(sliceMs = 16): PageTurns {
  let since = performance.now();
  return {
    maybeYield() {
      if (performance.now() - since < sliceMs) return undefined;
      return new Promise<void>((resume) =>
        setTimeout(() => {
          since = performance.now();
          resume();
        }, 0),
      );
    },
  };
}
