// Settings panels shown in the test document, taken down again when the test ends.
import { onTestFinished, vi } from "vitest";
import { Suspense, type JSX } from "solid-js";
import { Dynamic } from "solid-js/web";
import type { Package } from "@kestrolune/engine";
import { mount } from "../../../ui/test/mount";

export interface ShownPanel {
  container: HTMLElement;
  text(): string;
  /** The first button whose text, trimmed, is `label`. */
  button(label: string): HTMLButtonElement | undefined;
}

/** Shows `view` in a container of its own until the test ends. */
export function showPanel(view: () => JSX.Element): ShownPanel {
  const { container, dispose } = mount(view);
  onTestFinished(dispose);
  return {
    container,
    text: () => container.textContent ?? "",
    button: (label) => [...container.querySelectorAll("button")].find((b) => b.textContent?.trim() === label),
  };
}

/** Shows a package's panel the way the Connections dialog does: loaded lazily, given the members of its ctx. */
export function showSettingsPanel(pkg: Package): ShownPanel {
  return showPanel(() => (
    <Suspense fallback={<p>Loading</p>}>
      <Dynamic component={pkg.SettingsUI} {...(pkg.ctx as Record<string, unknown>)} />
    </Suspense>
  ));
}

/** Waits for what a panel shows or its peer sees; a panel's first lazy load can be slow on a busy machine. */
export const waitFor = (check: () => unknown) => vi.waitUntil(() => Boolean(check()), { timeout: 20_000, interval: 10 });
