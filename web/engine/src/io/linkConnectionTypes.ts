import { createComputed, onCleanup } from "solid-js";
import { connectTypes, disconnectTypes } from "../wildcard/typeConnection";
import { detached } from "../wildcard/detached";
import type { DataInput, DataOutput } from "./pins";

/**
 * Keeps the two pins' types linked for wildcard resolution while the current computation
 * lives; redone when either pin's type is replaced.
 */
export function linkConnectionTypes(output: DataOutput, input: DataInput): void {
  createComputed(() => {
    const outputType = output.type;
    const inputType = input.type;
    detached(() => connectTypes(outputType, inputType));
    onCleanup(() => detached(() => disconnectTypes(outputType, inputType)));
  });
}
