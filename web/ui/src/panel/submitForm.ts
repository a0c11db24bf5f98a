/** What a panel's one-field form shows after a successful submit. */
export type AfterSubmit = "empty" | "keep" | "reset";

export function fieldTextAfterSubmit(after: AfterSubmit, typed: string, initial: string): string {
  switch (after) {
    case "empty":
      return "";
    case "keep":
      return typed;
    case "reset":
      return initial;
  }
}

/** The number a number field holds, or undefined when it is empty or not a finite number. */
export function numberFromField(text: string): number | undefined {
  if (text.trim() === "") return undefined;
  const value = Number(text);
  return Number.isFinite(value) ? value : undefined;
}
