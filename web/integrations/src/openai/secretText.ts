// Error texts from the API may quote the key they were sent; nodes fail with texts that do not.
export const hiddenSecret = "[hidden key]";

export function withoutSecret(text: string, secret: string | null | undefined): string {
  return secret ? text.split(secret).join(hiddenSecret) : text;
}

/** A plain error with the key taken out of its message: the client's error object keeps the reply body, which may quote it. */
export function secretFreeError(error: unknown, secret: string | null | undefined): Error {
  const message = error instanceof Error ? error.message : String(error);
  return new Error(withoutSecret(message, secret));
}
