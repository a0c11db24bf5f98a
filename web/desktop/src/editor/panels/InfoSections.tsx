import { onCleanup, type JSX } from "solid-js";
import type { CommentBox, Node } from "@kestrolune/engine";
import { colourInputValue } from "./colourInput";
import { PanelSection } from "./PanelSection";

function InfoRow(props: { label: string; children: JSX.Element }) {
  return (
    <label class="flex items-center gap-2 px-2 py-1">
      <span class="w-28 shrink-0 text-neutral-400">{props.label}</span>
      {props.children}
    </label>
  );
}

export function NodeInfoSection(props: { node: Node }) {
  return (
    <PanelSection title="Node Info">
      <InfoRow label="Name">
        <span data-info="name">{props.node.state.name}</span>
      </InfoRow>
      <InfoRow label="Schema">
        <span data-info="schema">{props.node.schema.name}</span>
      </InfoRow>
      <InfoRow label="Schema Package">
        <span data-info="package">{props.node.schema.package.name}</span>
      </InfoRow>
    </PanelSection>
  );
}

/** The delay after the last tint change before a save is requested, so dragging a colour saves once. */
export const TINT_SAVE_DELAY_MS = 200;

export function CommentBoxInfoSection(props: { box: CommentBox; requestSave: () => void }) {
  let timer: ReturnType<typeof setTimeout> | undefined;
  onCleanup(() => {
    if (timer === undefined) return;
    // A pending save still belongs to the edit made before the section went away.
    clearTimeout(timer);
    props.requestSave();
  });
  const setTint = (tint: string) => {
    props.box.tint = tint;
    clearTimeout(timer);
    timer = setTimeout(() => {
      timer = undefined;
      props.requestSave();
    }, TINT_SAVE_DELAY_MS);
  };
  return (
    <PanelSection title="Comment Box Info">
      <InfoRow label="Text">
        <input type="text" readOnly class="flex-1 bg-transparent" value={props.box.text} />
      </InfoRow>
      <InfoRow label="Tint">
        <input type="color" value={colourInputValue(props.box.tint)} onInput={(e) => setTint(e.currentTarget.value)} />
      </InfoRow>
    </PanelSection>
  );
}
