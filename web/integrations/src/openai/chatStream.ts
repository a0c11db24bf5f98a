// How a streamed chat completion becomes the node's scope runs: every chunk before the end runs
// Stream with the whole text so far, and the end runs Completed once with that text.

export interface ChatChunk {
  choices: { delta?: { content?: string | null } | null; finish_reason?: string | null }[];
}

export interface ChatStreamHandlers {
  chunk?(chunk: ChatChunk): void;
  stream(text: string): void;
  completed(text: string): void;
}

export async function followChatStream(chunks: AsyncIterable<ChatChunk>, on: ChatStreamHandlers): Promise<void> {
  let text = "";
  for await (const chunk of chunks) {
    on.chunk?.(chunk);
    const choice = chunk.choices[0];
    if (choice?.finish_reason === "stop") {
      on.completed(text);
      return;
    }
    text += choice?.delta?.content ?? "";
    on.stream(text);
  }
  // Ended another way (cut by length, say): the reply so far is all there will be.
  on.completed(text);
}
