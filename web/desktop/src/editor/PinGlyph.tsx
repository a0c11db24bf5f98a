import { createMemo, For, Match, Show, Switch, type JSX } from "solid-js";
import {
  DataInput,
  DataOutput,
  ExecInput,
  ExecOutput,
  ListType,
  MapType,
  OptionType,
  ScopeInput,
  type AnyPin,
  type BaseType,
} from "@kestrolune/engine";
import { useEditor } from "./context";
import { pinHandlers, pinRules } from "./pinEvents";
import { pinIsActive, pinIsDimmed } from "./pinFlags";
import { resolvedType, typeColour } from "./typeColour";

const STRING_COLOUR = "#DA5697";

/** Whether a pin is drawn as linked. */
export function pinIsLinked(pin: AnyPin): boolean {
  if (pin instanceof DataOutput) return pin.connections().length > 0;
  if (pin instanceof ExecInput) return pin.connections.size > 0;
  return pin.connection().isSome();
}

function innermost(type: BaseType): BaseType {
  const resolved = resolvedType(type);
  return resolved instanceof OptionType ? innermost(resolved.inner) : (resolved ?? type);
}

function MapRows(props: { type: MapType; rows: number; filled: boolean }) {
  return (
    <div class="flex h-full w-full flex-col justify-center gap-px">
      <For each={Array.from({ length: props.rows })}>
        {() => (
          <div class="flex h-[3px] items-center gap-px">
            <div class="h-[3px] w-[3px] rounded-full" style={{ background: STRING_COLOUR }} />
            <div
              class="h-[3px]"
              style={{ background: typeColour(props.type.value), "margin-left": "auto", width: props.filled ? "100%" : "6px" }}
            />
          </div>
        )}
      </For>
    </div>
  );
}

function DataShape(props: { type: BaseType; filled: boolean }) {
  const colour = () => typeColour(props.type);
  const resolved = () => resolvedType(props.type);
  const boxStyle = (): JSX.CSSProperties => ({
    border: `2.5px solid ${colour()}`,
    "border-radius": resolved() instanceof ListType ? "3px" : "9999px",
    background: props.filled ? colour() : "transparent",
  });
  return (
    <Switch fallback={<div class="h-full w-full" style={boxStyle()} />}>
      <Match when={resolved() instanceof MapType}>
        <MapRows type={resolved() as MapType} rows={3} filled={props.filled} />
      </Match>
      <Match when={resolved() instanceof OptionType && resolvedType((resolved() as OptionType).inner) instanceof MapType}>
        <MapRows type={resolvedType((resolved() as OptionType).inner) as MapType} rows={2} filled={props.filled} />
      </Match>
      <Match when={resolved() instanceof OptionType}>
        <div
          class="flex h-full w-full items-center justify-center rounded-full"
          style={{ border: `${props.filled ? 2.5 : 1.5}px solid ${colour()}` }}
        >
          <div
            style={{
              width: props.filled ? "4px" : "8px",
              height: props.filled ? "4px" : "8px",
              "border-radius": innermost(props.type) instanceof ListType ? "0" : "9999px",
              background: props.filled ? colour() : "transparent",
              border: props.filled ? "none" : `1.5px solid ${colour()}`,
            }}
          />
        </div>
      </Match>
    </Switch>
  );
}

function FlowShape(props: { scope: boolean; filled: boolean; hovered: boolean }) {
  const fill = () => (props.filled || props.hovered ? "white" : "transparent");
  return (
    <svg viewBox="0 0 14 14" class="h-full w-full" aria-hidden="true">
      <Show
        when={props.scope}
        fallback={<path d="M3 2 L11 7 L3 12 Z" fill={fill()} stroke="white" stroke-width="1.5" stroke-linejoin="round" />}
      >
        <path d="M7 2 L12 11 L2 11 Z" fill={fill()} stroke="white" stroke-width="1.5" stroke-linejoin="round" />
      </Show>
    </svg>
  );
}

/** One pin's glyph: the target of its pin events, measured by its node. */
export function PinGlyph(props: { pin: AnyPin; ref?: (element: HTMLElement) => void }) {
  const ctx = useEditor();
  let element: HTMLDivElement | undefined;
  const handlers = pinHandlers(ctx, props.pin, () => element);
  const active = createMemo(() => pinIsActive(ctx.state, ctx.hoveringPin(), props.pin));
  const dimmed = createMemo(() => pinIsDimmed(ctx.state, props.pin, pinRules));
  const filled = () => pinIsLinked(props.pin) || active();
  const isData = props.pin instanceof DataInput || props.pin instanceof DataOutput;
  const side = props.pin instanceof DataInput || props.pin instanceof ExecInput || props.pin instanceof ScopeInput ? "input" : "output";
  const title = () => (isData ? (props.pin as DataInput | DataOutput).type.toString() : undefined);
  return (
    <div
      ref={(el) => {
        element = el;
        props.ref?.(el);
      }}
      class="pointer-events-auto h-3.5 w-3.5 shrink-0 cursor-crosshair transition-opacity duration-100"
      style={{ opacity: dimmed() ? 0.2 : 1 }}
      title={title()}
      data-pin={props.pin.id}
      data-pin-side={side}
      data-linked={pinIsLinked(props.pin) ? "true" : "false"}
      onPointerDown={handlers.onPointerDown}
      onPointerUp={handlers.onPointerUp}
      onPointerEnter={handlers.onPointerEnter}
      onPointerLeave={handlers.onPointerLeave}
      onDblClick={handlers.onDblClick}
    >
      <Show
        when={isData}
        fallback={
          <FlowShape
            scope={!(props.pin instanceof ExecInput || props.pin instanceof ExecOutput)}
            filled={filled()}
            hovered={ctx.hoveringPin() === props.pin}
          />
        }
      >
        <DataShape type={(props.pin as DataInput | DataOutput).type} filled={filled()} />
      </Show>
    </div>
  );
}
