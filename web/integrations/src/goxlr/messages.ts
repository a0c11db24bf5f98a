// The GoXLR utility's WebSocket messages: what the package sends, the checked shape of what it
// receives, and the package events a status patch stands for.
import { z } from "zod";

export const statusRequest = JSON.stringify({ id: 0, data: "GetStatus" });

export function commandMessage(mixerId: string, command: Record<string, unknown>): string {
  return JSON.stringify({ id: 0, data: { Command: [mixerId, command] } });
}

const statusSchema = z.object({
  mixers: z.record(z.string(), z.object({ levels: z.object({ volumes: z.record(z.string(), z.number()) }) })),
});

// RFC 6902 operations; only "add" and "replace" are read.
const patchOperationSchema = z.discriminatedUnion("op", [
  z.object({ op: z.enum(["add", "replace", "test"]), path: z.string(), value: z.unknown() }),
  z.object({ op: z.literal("remove"), path: z.string() }),
  z.object({ op: z.enum(["move", "copy"]), path: z.string(), from: z.string() }),
]);

export type PatchOperation = z.infer<typeof patchOperationSchema>;

const replySchema = z.object({
  id: z.number(),
  data: z.union([
    z.literal("Ok"),
    z.object({ Error: z.string() }),
    z.object({ Status: statusSchema }),
    z.object({ Patch: z.array(patchOperationSchema) }),
  ]),
});

export type Reply = z.infer<typeof replySchema>["data"];

/** The reply a text stands for, or undefined when it is not JSON or not of the utility's shape. */
export function parseReply(data: unknown): Reply | undefined {
  if (typeof data !== "string") return undefined;
  let parsed: unknown;
  try {
    parsed = JSON.parse(data);
  } catch {
    return undefined;
  }
  const checked = replySchema.safeParse(parsed);
  return checked.success ? checked.data.data : undefined;
}

/** The mixer a status names first; commands go to it. */
export function firstMixerId(reply: Reply): string | undefined {
  if (typeof reply !== "object" || !("Status" in reply)) return undefined;
  return Object.keys(reply.Status.mixers)[0];
}

export type GoXLREvent =
  | { name: "levelsChange"; data: { channel: string; value: number } }
  | { name: "effects"; data: { dial: string; amount: number } }
  | { name: "buttonDown"; data: { buttonName: string; state: unknown } }
  | { name: "faderStatus"; data: { channel: string; state: unknown } };

// To the nearest integer, halves upward.
const rounded = (value: unknown): number | undefined =>
  typeof value === "number" && Number.isFinite(value) ? Math.round(value) : undefined;

type Reader = (segments: string[], value: unknown) => GoXLREvent | undefined;

// By the path's third segment (/mixers/<id>/<kind>/...); segments are counted from 1 here.
const readers: Record<string, Reader> = {
  effects: ([, , , , dial], value) => {
    const amount = rounded(value);
    return dial !== undefined && amount !== undefined ? { name: "effects", data: { dial, amount } } : undefined;
  },
  levels: ([, , , , channel], value) => {
    const level = rounded(value);
    return channel !== undefined && level !== undefined ? { name: "levelsChange", data: { channel, value: level } } : undefined;
  },
  button_down: ([, , , buttonName], value) =>
    buttonName !== undefined ? { name: "buttonDown", data: { buttonName, state: value } } : undefined,
  fader_status: ([, , , channel], value) => (channel !== undefined ? { name: "faderStatus", data: { channel, state: value } } : undefined),
};

/** The package events of a patch, in the order of its operations. */
export function patchEvents(operations: readonly PatchOperation[]): GoXLREvent[] {
  const events: GoXLREvent[] = [];
  for (const operation of operations) {
    if (operation.op !== "add" && operation.op !== "replace") continue;
    const segments = operation.path.replace(/^\//, "").split("/");
    const reader = Object.hasOwn(readers, segments[2] ?? "") ? readers[segments[2]!] : undefined;
    const event = reader?.(segments, operation.value);
    if (event) events.push(event);
  }
  return events;
}
