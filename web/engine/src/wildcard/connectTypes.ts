import { batch, getOwner, untrack } from "solid-js";
import type { BaseType } from "../types/base";
import { ListType } from "../types/list";
import { MapType } from "../types/map";
import { OptionType } from "../types/option";
import { TypeConnection } from "./typeConnection";
import { WildcardType } from "./wildcardType";

/** Records a link between an output-side and an input-side type; one record per call. */
export function connectTypes(x: BaseType, y: BaseType): void {
  if (x === y) return;
  if (x instanceof WildcardType || y instanceof WildcardType) {
    untrack(() => batch(() => new TypeConnection(x, y)));
    return;
  }
  const inner = innerPair(x, y);
  if (inner) connectTypes(inner[0], inner[1]);
}

/** Undoes one record that `connectTypes` made for the same pair. */
export function disconnectTypes(x: BaseType, y: BaseType): void {
  if (x === y) return;
  if (x instanceof WildcardType || y instanceof WildcardType) {
    untrack(() =>
      batch(() => {
        const side = y instanceof WildcardType ? y : (x as WildcardType);
        const other = side === y ? x : y;
        const records = side.connections.get(other) ?? [];
        // Records of one pair are interchangeable; prefer one made under the current owner
        // so a record that its owner's cleanup is about to dispose is not taken twice.
        const owner = getOwner();
        const record = records.findLast((connection) => connection.owner === owner) ?? records.at(-1);
        record?.dispose();
      }),
    );
    return;
  }
  const inner = innerPair(x, y);
  if (inner) disconnectTypes(inner[0], inner[1]);
}

function innerPair(x: BaseType, y: BaseType): [BaseType, BaseType] | undefined {
  if (x instanceof MapType && y instanceof MapType) return [x.value, y.value];
  if (x instanceof ListType && y instanceof ListType) return [x.item, y.item];
  if (x instanceof OptionType && y instanceof OptionType) return [x.inner, y.inner];
  return undefined;
}
