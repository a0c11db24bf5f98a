const LAZY = Symbol("lazy definition");

/** A definition body built on first use, for definitions that refer to themselves or to later ones. */
export interface LazyDefinition<T> {
  readonly [LAZY]: true;
  readonly build: () => T;
}

export function lazy<T>(build: () => T): LazyDefinition<T> {
  return { [LAZY]: true, build };
}

export function isLazy<T>(value: T | LazyDefinition<T>): value is LazyDefinition<T> {
  return typeof value === "object" && value !== null && LAZY in value;
}
