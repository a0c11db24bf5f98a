import { createSignal, ErrorBoundary, For, Suspense } from "solid-js";
import { Dynamic } from "solid-js/web";
import { Tabs } from "@kobalte/core/tabs";
import type { Core } from "@kestrolune/engine";
import { Dialog, DialogContent, DialogTitle, DialogTrigger, UiButton } from "@kestrolune/ui";
import { PlugIcon } from "./icons";
import { settingsPackages } from "./packageList";

/** Hosts the packages' settings panels, each loaded the first time it is shown. */
export function ConnectionsDialog(props: { core: Core }) {
  const packages = settingsPackages(props.core.packages);
  const [selected, setSelected] = createSignal(packages[0]?.name ?? "");
  return (
    <Dialog>
      {/* Named beside its icon: hints elsewhere send the user to "Connections". */}
      <DialogTrigger as={UiButton} variant="ghost" size="sm" class="gap-1.5 px-2" title="Connections">
        <PlugIcon class="size-4" />
        <span>Connections</span>
      </DialogTrigger>
      <DialogContent class="min-h-[25rem] max-w-fit">
        <DialogTitle>Connections</DialogTitle>
        <Tabs orientation="vertical" value={selected()} onChange={setSelected} class="flex gap-4">
          <Tabs.List class="flex flex-col gap-1 border-r pr-2">
            <For each={packages}>
              {(pkg) => (
                <Tabs.Trigger value={pkg.name} class="rounded px-2 py-1 text-left text-sm data-[selected]:bg-neutral-700">
                  {pkg.name}
                </Tabs.Trigger>
              )}
            </For>
          </Tabs.List>
          <For each={packages}>
            {(pkg) => (
              <Tabs.Content value={pkg.name} class="min-w-[32rem]">
                <ErrorBoundary
                  fallback={(error: unknown) => <p>An error occurred: {error instanceof Error ? error.message : String(error)}</p>}
                >
                  <Suspense fallback={<p>Loading</p>}>
                    <Dynamic component={pkg.SettingsUI} {...(pkg.ctx as Record<string, unknown>)} />
                  </Suspense>
                </ErrorBoundary>
              </Tabs.Content>
            )}
          </For>
        </Tabs>
      </DialogContent>
    </Dialog>
  );
}
