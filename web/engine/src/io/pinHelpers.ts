import { typesCompatible } from "../types/compatible";
import { linkMakesTypeContainItself } from "../wildcard/linkLoop";
import { DataInput, DataOutput, ExecInput, ExecOutput, ScopeInput, ScopeOutput, type AnyPin, type InputPin, type OutputPin } from "./pins";

export function isOutputPin(pin: AnyPin): pin is OutputPin {
  return pin instanceof DataOutput || pin instanceof ExecOutput || pin instanceof ScopeOutput;
}

export function isInputPin(pin: AnyPin): pin is InputPin {
  return pin instanceof DataInput || pin instanceof ExecInput || pin instanceof ScopeInput;
}

export function pinIsConnected(pin: AnyPin): boolean {
  if (pin instanceof DataOutput) return pin.connections().length > 0;
  if (pin instanceof ExecInput) return pin.connections.size > 0;
  return pin.connection().isSome();
}

/**
 * Whether the output may be linked to the input. Existing links are not looked at, except
 * that a data link may not close a loop of wildcard types (a wildcard that would have to
 * contain itself).
 */
export function pinsCanConnect(output: AnyPin, input: AnyPin): boolean {
  if (output instanceof DataOutput && input instanceof DataInput) {
    return typesCompatible(output.type, input.type) && !linkMakesTypeContainItself(output.type, input.type);
  }
  if (output instanceof ExecOutput && input instanceof ExecInput) {
    if (input.connections.size === 0) return true;
    return output.node.ancestor().eq(input.node.ancestor());
  }
  return output instanceof ScopeOutput && input instanceof ScopeInput;
}
