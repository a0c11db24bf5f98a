import { jsToJson, jsonToJs } from "./conversions";
import type { JSONValue } from "./jsonEnum";

const decimalIndex = /^(0|[1-9][0-9]*)$/;

function indexWithin(segment: string, length: number): number | undefined {
  if (!decimalIndex.test(segment)) return undefined;
  const index = Number(segment);
  return index < length ? index : undefined;
}

function step(current: unknown, segment: string): unknown {
  if (typeof current === "string") {
    if (segment === "length") return current.length;
    const index = indexWithin(segment, current.length);
    return index === undefined ? null : current.charAt(index);
  }
  if (Array.isArray(current)) {
    if (segment === "length") return current.length;
    const index = indexWithin(segment, current.length);
    return index === undefined ? null : (current[index] as unknown);
  }
  if (typeof current === "object" && current !== null) {
    // Own members only, so "__proto__" or "constructor" never reach the prototype.
    return Object.hasOwn(current, segment) ? (current as Record<string, unknown>)[segment] : null;
  }
  return null;
}

/** Follows a path such as ".a.0.length" into a `JSON` value; a path that selects nothing gives `Null`. */
export function queryJson(value: JSONValue, query: string): JSONValue {
  let current: unknown = null;
  if (query.startsWith(".")) {
    current = jsonToJs(value);
    for (const segment of query.slice(1).split(".")) {
      current = step(current, segment);
      if (current === null) break;
    }
  }
  return jsToJson(current) ?? { variant: "Null" };
}
