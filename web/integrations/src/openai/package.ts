// The "OpenAi" package: chat completions and image generation with the user's API key.
import { Package } from "@kestrolune/engine";
import { createRoot } from "solid-js";
import { createOpenAiContext, type MakeClient, type OpenAiContext } from "./context";
import { registerOpenAiNodes } from "./nodes";

export function createOpenAiPackage(makeClient?: MakeClient): Package<OpenAiContext> {
  // The package lives as long as the page: its key effect gets a root of its own.
  return createRoot(() => {
    const pkg = new Package<OpenAiContext>({
      name: "OpenAi",
      ctx: createOpenAiContext(makeClient),
      SettingsUI: () => import("./Settings"),
    });
    registerOpenAiNodes(pkg);
    return pkg;
  });
}
