// The settings panels are built from the UI kit: it must render here, in the integrations layer.
import { expect, it, vi } from "vitest";
import { FormInput, UiButton } from "@kestrolune/ui";
import { showPanel } from "./support/settingsPanel";

it("renders UiButton and FormInput from @kestrolune/ui with their properties passed through", () => {
  const onClick = vi.fn();
  const { container } = showPanel(() => (
    <>
      <FormInput type="number" min={0} placeholder="Port" class="w-24" />
      <UiButton variant="destructive" onClick={onClick}>
        Remove
      </UiButton>
    </>
  ));
  const input = container.querySelector("input")!;
  const button = container.querySelector("button")!;
  expect([input.type, input.min, input.placeholder]).toEqual(["number", "0", "Port"]);
  // The caller's width replaces the kit's full width.
  expect(input.className).toContain("w-24");
  expect(input.className).not.toContain("w-full");
  expect(button.className).toContain("bg-destructive");
  button.click();
  expect(onClick).toHaveBeenCalledTimes(1);
});
