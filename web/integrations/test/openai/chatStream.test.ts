import { describe, expect, it } from "vitest";
import { followChatStream, type ChatChunk } from "../../src/openai/chatStream";
import { textTooLongText } from "../../src/openai/replyLimits";

const content = (text: string): ChatChunk => ({ choices: [{ delta: { content: text } }] });
const stop: ChatChunk = { choices: [{ delta: {}, finish_reason: "stop" }] };

/** Follows the chunks; answers the scope runs, the failure and whether the stream was left. */
async function follow(chunks: ChatChunk[], maxTextChars: number) {
  const runs: string[] = [];
  let closed = false;
  async function* source() {
    try {
      yield* chunks;
    } finally {
      closed = true;
    }
  }
  const failure = await followChatStream(
    source(),
    { stream: (t) => runs.push(`stream:${t}`), completed: (t) => runs.push(`complete:${t}`) },
    { maxTextChars },
  ).then(
    () => undefined,
    (error: Error) => error.message,
  );
  return { runs, failure, closed };
}

describe("following a streamed reply", () => {
  it.each([
    [
      "a stop chunk completes with the text so far",
      [content("He"), content("llo"), stop, content("!")],
      10,
      ["stream:He", "stream:Hello", "complete:Hello"],
      undefined,
    ],
    [
      "a text at the bound goes on",
      [content("12345"), content("67890"), stop],
      10,
      ["stream:12345", "stream:1234567890", "complete:1234567890"],
      undefined,
    ],
    [
      "a text past the bound fails and leaves the stream",
      [content("12345"), content("678901"), stop],
      10,
      ["stream:12345"],
      textTooLongText({ maxTextChars: 10 }),
    ],
  ])("%s", async (_case, chunks, max, runs, failure) => {
    const followed = await follow(chunks, max);
    expect(followed).toEqual({ runs, failure, closed: true });
  });
});
