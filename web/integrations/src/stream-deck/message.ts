// What a Stream Deck plugin reports about a key, checked before a graph sees it.
import { z } from "zod";

export const streamDeckMessageSchema = z.object({
  event: z.enum(["keyDown", "keyUp"]),
  payload: z.object({
    coordinates: z.object({ column: z.number(), row: z.number() }),
    isInMultiAction: z.boolean(),
    settings: z.object({ id: z.string(), remoteServer: z.string() }),
  }),
});

export type StreamDeckMessage = z.output<typeof streamDeckMessageSchema>;
export type KeyPayload = StreamDeckMessage["payload"];

/** The message in a text, with only its listed fields; undefined for anything else. */
export function readStreamDeckMessage(text: string): StreamDeckMessage | undefined {
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return undefined;
  }
  const checked = streamDeckMessageSchema.safeParse(parsed);
  return checked.success ? checked.data : undefined;
}
