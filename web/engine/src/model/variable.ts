import { createComputed, getListener } from "solid-js";
import { createMutable, unwrap } from "solid-js/store";
import type { BaseType } from "../types/base";
import { Disposable } from "../util/disposable";
import { createOwnRoot } from "../util/root";
import type { Graph } from "./graph";
import type { Project } from "./project";

/**
 * Reads every member of lists and records through the store, so a change anywhere inside
 * counts. Maps and `Option`s are class instances the store does not look into: only replacing
 * them counts. Lists and records are changed in place through the store's wrapper
 * (`changeInPlace`), whoever holds them, so their changes are seen here.
 */
function readDeep(value: unknown, seen: Set<unknown>): void {
  if (typeof value !== "object" || value === null || seen.has(value)) return;
  const proto = Object.getPrototypeOf(value);
  if (!Array.isArray(value) && proto !== Object.prototype && proto !== null) return;
  seen.add(value);
  for (const key of Object.keys(value)) readDeep((value as Record<string, unknown>)[key], seen);
}

export class Variable extends Disposable {
  /** The store wraps the value's lists and records as it reads them; `value` hands out the value itself. */
  private readonly state: { name: string; type: BaseType; value: unknown };

  constructor(
    readonly id: number,
    args: { name: string; type: BaseType; value: unknown },
    readonly owner: Project | Graph,
  ) {
    super();
    this.state = createMutable({ name: args.name, type: args.type, value: args.value });
    const root = createOwnRoot();
    this.addDisposeListener(root.dispose);
    const project = "project" in owner ? owner.project : owner;
    // Each runs once now (so a new variable marks the project modified twice) and on every change.
    root.run(() =>
      createComputed(() => {
        const value = this.state.value;
        // Most values are primitives: nothing inside to read, so no set of visited values.
        if (typeof value === "object" && value !== null) readDeep(value, new Set());
        project.emit("modified");
      }),
    );
    root.run(() =>
      createComputed(() => {
        void this.state.type;
        project.emit("modified");
      }),
    );
  }

  get name(): string {
    return this.state.name;
  }
  set name(name: string) {
    this.state.name = name;
  }
  get type(): BaseType {
    return this.state.type;
  }
  set type(type: BaseType) {
    this.state.type = type;
  }
  /**
   * The variable's own value object, never the store's wrapper, so identity holds for whoever
   * receives it. A reactive reader also subscribes to everything inside lists and records.
   */
  get value(): unknown {
    const value = this.state.value;
    if (getListener() !== null) readDeep(value, new Set());
    return unwrap(value);
  }
  set value(value: unknown) {
    this.state.value = value;
  }
}

/** Sets the value of the listed variable with this id; an unknown id changes nothing. */
export function setListedVariableValue(variables: readonly Variable[], id: number, value: unknown): void {
  const variable = variables.find((candidate) => candidate.id === id);
  if (variable) variable.value = value;
}

/** Takes the variable with this id out of the list and disposes it; an unknown id changes nothing. */
export function removeListedVariable(variables: Variable[], id: number): void {
  const index = variables.findIndex((candidate) => candidate.id === id);
  if (index < 0) return;
  const [variable] = variables.splice(index, 1);
  variable!.dispose();
}
