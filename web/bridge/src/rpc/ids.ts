// Request and subscription ids: a random number's base-36 digits after "0.".
export function randomId(): string {
  return Math.random().toString(36).substring(2);
}
