import { Disposable } from "../util/disposable";
import type { BaseType } from "../types/base";

let nextValueConnectionId = 0;

/** The source a wildcard has chosen for its type; replaced (and disposed) on every new choice. */
export class ValueConnection extends Disposable {
  readonly id = nextValueConnectionId++;

  /**
   * @param parent the chosen source type: a concrete type linked to the wildcard, or the
   *   linked wildcard type through which the type was taken
   * @param type the type this connection gives the wildcard
   */
  constructor(
    readonly parent: BaseType,
    private readonly type: BaseType = parent,
  ) {
    super();
  }

  value(): BaseType {
    return this.type;
  }
}
