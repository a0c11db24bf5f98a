// The OpenAI API's address. The client is given it through `serviceUrl`, so a test build can
// point it at a stand-in.
export const openAiApiRoot = "https://api.openai.com/v1";
