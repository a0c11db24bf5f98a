import { clsx, type ClassValue } from "clsx";
import { twMerge } from "tailwind-merge";

export type { ClassValue };

/**
 * Joins class inputs (strings, arrays, objects keyed by class) and resolves utility conflicts so a
 * later class of one group replaces an earlier one. Components pass their own classes first and the
 * caller's last, so the caller wins.
 */
export function classNames(...inputs: ClassValue[]): string {
  return twMerge(clsx(inputs));
}
