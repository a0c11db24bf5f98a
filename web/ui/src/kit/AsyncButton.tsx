import { createSignal, splitProps, type JSX } from "solid-js";
import { isThenable } from "./thenable";
import { UiButton, type UiButtonProps } from "./UiButton";

export type AsyncButtonProps = Omit<UiButtonProps, "onClick"> & {
  /** May return a promise: the button is busy until it settles, either way. */
  onClick?: (event: MouseEvent & { currentTarget: HTMLButtonElement }) => unknown;
  loadingChildren?: JSX.Element;
};

export function AsyncButton(props: AsyncButtonProps) {
  const [local, rest] = splitProps(props, ["onClick", "loadingChildren", "children", "disabled"]);
  const [busy, setBusy] = createSignal(false);

  const click = (event: MouseEvent & { currentTarget: HTMLButtonElement }) => {
    const result = local.onClick?.(event);
    if (!isThenable(result)) return;
    setBusy(true);
    const done = () => setBusy(false);
    // Both arms handle the settlement, so a rejection the caller already reports elsewhere does
    // not surface again as an unhandled one.
    result.then(done, done);
  };

  return (
    <UiButton {...rest} disabled={busy() || local.disabled} aria-busy={busy() || undefined} onClick={click}>
      {busy() ? (local.loadingChildren ?? local.children) : local.children}
    </UiButton>
  );
}
