/**
 * The highest value an id counter may hold. Beyond 2^53 − 1 adding one no longer gives a new
 * number, so ids would repeat; the counter is always one past the last id handed out, so the
 * last id ever handed out is 2^53 − 2.
 */
export const maxIdCounter = Number.MAX_SAFE_INTEGER;

/** The counter after handing out its current value; fails rather than pass `maxIdCounter`. */
export function counterAfter(counter: number, field: string): number {
  if (!(counter < maxIdCounter)) throw new Error(`No more ids: ${field} has reached 2^53 − 1`);
  return counter + 1;
}
