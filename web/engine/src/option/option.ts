/**
 * A value that may be missing. Used instead of null throughout the engine so that
 * "nothing found" is explicit at every call site.
 */
export class Option<T> {
  /** The held value; null only for the shared empty instance. */
  readonly value: T;

  /** @internal Use `Some`, `Maybe` or `None`. */
  constructor(value: T) {
    this.value = value;
  }

  isSome(): this is Option<NonNullable<T>> {
    return this.value !== null;
  }

  isNone(): boolean {
    return this.value === null;
  }

  isSomeAnd(f: (value: T) => boolean): boolean {
    return this.isSome() ? f(this.value) : false;
  }

  expect(message: string): T {
    if (this.isNone()) throw new Error(message);
    return this.value;
  }

  unwrap(): T {
    if (this.isNone()) throw new Error("Called `Option.unwrap()` on a `None` value");
    return this.value;
  }

  unwrapOr<D>(d: D): T | D {
    return this.isSome() ? this.value : d;
  }

  unwrapOrElse<D>(g: () => D): T | D {
    return this.isSome() ? this.value : g();
  }

  toNullable(): T | null {
    return this.isSome() ? this.value : null;
  }

  peek(f: (value: T) => void): this {
    if (this.isSome()) f(this.value);
    return this;
  }

  async peekAsync(f: (value: T) => unknown): Promise<this> {
    if (this.isSome()) await f(this.value);
    return this;
  }

  map<U>(f: (value: T) => U | null | undefined): Option<U> {
    if (this.isNone()) return None;
    return Maybe(f(this.value));
  }

  async mapAsync<U>(f: (value: T) => Promise<U | null | undefined> | U | null | undefined): Promise<Option<U>> {
    if (this.isNone()) return None;
    return Maybe(await f(this.value));
  }

  mapOr<D, U>(d: D, f: (value: T) => U): D | U {
    return this.isSome() ? f(this.value) : d;
  }

  mapOrElse<D, U>(g: () => D, f: (value: T) => U): D | U {
    return this.isSome() ? f(this.value) : g();
  }

  and<U>(o: Option<U>): Option<U> {
    return this.isSome() ? o : None;
  }

  andThen<U>(f: (value: T) => Option<U>): Option<U> {
    return this.isSome() ? f(this.value) : None;
  }

  async andThenAsync<U>(f: (value: T) => Promise<Option<U>> | Option<U>): Promise<Option<U>> {
    return this.isSome() ? await f(this.value) : None;
  }

  filter(p: (value: T) => boolean): Option<T> {
    return this.isSome() && p(this.value) ? this : None;
  }

  or<U>(o: Option<U>): Option<T | U> {
    return this.isSome() ? this : o;
  }

  orElse<U>(g: () => Option<U>): Option<T | U> {
    return this.isSome() ? this : g();
  }

  xor<U>(o: Option<U>): Option<T | U> {
    if (this.isSome()) return o.isSome() ? None : this;
    return o.isSome() ? o : None;
  }

  zip<U>(o: Option<U>): Option<[T, U]> {
    return this.isSome() && o.isSome() ? Some<[T, U]>([this.value, o.value]) : None;
  }

  zipWith<U, R>(o: Option<U>, f: (value: T, other: U) => R | null | undefined): Option<R> {
    return this.isSome() && o.isSome() ? Maybe(f(this.value, o.value)) : None;
  }

  contains(v: unknown): boolean {
    return this.isSome() && this.value === v;
  }

  eq(o: Option<unknown>): boolean {
    if (this.isNone()) return o.isNone();
    return o.isSome() && this.value === o.value;
  }

  ne(o: Option<unknown>): boolean {
    return !this.eq(o);
  }
}

/** Anything that answers `isNone()` with true counts as an empty Option, even from another copy of this module. */
function isEmptyOption(value: unknown): boolean {
  if (typeof value !== "object" || value === null) return false;
  const isNone = (value as { isNone?: unknown }).isNone;
  return typeof isNone === "function" && isNone.call(value) === true;
}

export function Some<T>(value: T): Option<T> {
  if (value === null || value === undefined) {
    throw new Error("Tried to create Some() with a null or undefined value.");
  }
  if (isEmptyOption(value)) throw new Error("Tried to create Some() with a None value.");
  return new Option(value);
}

/** The one empty Option; every operation that yields nothing returns this instance. */
export const None: Option<never> = new Option<never>(null as never);

export function Maybe<T>(value: T | null | undefined): Option<T> {
  if (value === null || value === undefined) return None;
  return Some(value);
}
