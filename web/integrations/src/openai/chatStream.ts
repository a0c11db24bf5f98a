// How a streamed chat completion becomes the node's scope runs: every chunk before the end runs
// Stream with the whole text so far, and the end runs Completed once with that text. A long
// reply is worked through in slices, so the page stays responsive while it arrives.
import { pageTurns } from "../shared/pageTurn";
import { ReplyLimitError, replyLimits, textTooLongText, type ReplyLimits } from "./replyLimits";

export interface ChatChunk {
  choices: { delta?: { content?: string | null } | null; finish_reason?: string | null }[];
}

export interface ChatStreamHandlers {
  chunk?(chunk: ChatChunk): void;
  stream(text: string): void;
  completed(text: string): void;
}

/** Fails with a `ReplyLimitError` once the text passes its bound; the stream is then left unread. */
export async function followChatStream(
  chunks: AsyncIterable<ChatChunk>,
  on: ChatStreamHandlers,
  limits: Pick<ReplyLimits, "maxTextChars"> = replyLimits,
): Promise<void> {
  let text = "";
  const turns = pageTurns();
  for await (const chunk of chunks) {
    await turns.maybeYield();
    on.chunk?.(chunk);
    const choice = chunk.choices[0];
    if (choice?.finish_reason === "stop") {
      on.completed(text);
      return;
    }
    text += choice?.delta?.content ?? "";
    if (text.length > limits.maxTextChars) throw new ReplyLimitError(textTooLongText(limits));
    on.stream(text);
  }
  // Ended another way (cut by length, say): the reply so far is all there will be.
  on.completed(text);
}
