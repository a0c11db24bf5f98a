// The four request nodes as one table: each sends its method, and the two with a body send
// the Body text as one JSON string.
export const jsonContentType = "application/json; charset=UTF-8";

export interface RequestKind {
  /** The node's name and the request's method. */
  method: "GET" | "POST" | "PUT" | "DELETE";
  hasBody: boolean;
}

export const requestKinds: readonly RequestKind[] = [
  { method: "GET", hasBody: false },
  { method: "POST", hasBody: true },
  { method: "PUT", hasBody: true },
  { method: "DELETE", hasBody: false },
];

/** What is handed to fetch besides the URL. The body is always JSON-encoded, even when it already holds JSON. */
export function requestInit(kind: RequestKind, body: string): RequestInit {
  if (!kind.hasBody) return { method: kind.method };
  return { method: kind.method, headers: { "content-type": jsonContentType }, body: JSON.stringify(body) };
}
