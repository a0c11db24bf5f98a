import { onCleanup } from "solid-js";
import { pageStore } from "@kestrolune/engine";
import { createTitleHints } from "@kestrolune/ui";
import { Header } from "./app/Header";
import { Startup } from "./app/Startup";
import { appCore, projectPersistence } from "./main";

export function App() {
  const hints = createTitleHints(document);
  onCleanup(() => hints.destroy());
  return (
    <main class="flex h-screen w-screen flex-col bg-background text-foreground" data-testid="app-root">
      <Header core={appCore} persistence={projectPersistence} />
      <div class="relative min-h-0 flex-1">
        <Startup core={appCore} persistence={projectPersistence} store={pageStore} />
      </div>
    </main>
  );
}
