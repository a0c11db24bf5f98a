// Whether a new link would close a loop of types, such as a wildcard W that would have to be
// Option<W>. The check unifies the types around the link as a whole: a wildcard's direct
// sources and wildcard links say what it must equal, so a loop may close several links away
// and through wildcards that have not resolved yet.
import type { BaseType } from "../types/base";
import { nestedPair, nestedType } from "../types/nested";
import type { Wildcard } from "./wildcard";
import { WildcardType } from "./wildcardType";

/** Whether linking the two types would make some wildcard's type contain itself. */
export function linkMakesTypeContainItself(output: BaseType, input: BaseType): boolean {
  const start = [...wildcardsIn(output), ...wildcardsIn(input)];
  if (start.length === 0) return false;
  const unifier = new Unifier();
  unifier.takeInLinksAround(start);
  return !unifier.unify(output, input);
}

/** The wildcards a type names, without following what they resolve to. */
function wildcardsIn(type: BaseType): Wildcard[] {
  const found: Wildcard[] = [];
  for (let current: BaseType | undefined = type; current !== undefined; current = nestedType(current)) {
    if (current instanceof WildcardType) found.push(current.wildcard);
  }
  return found;
}

/** Wildcards as variables: those that must be equal share a class; a class may be bound to a type. */
class Unifier {
  private readonly parent = new Map<Wildcard, Wildcard>();
  private readonly bound = new Map<Wildcard, BaseType>();

  /**
   * Takes in what the existing links say about every wildcard reachable from the given ones.
   * A loop already among them (links read unchecked) is left out, so it does not refuse
   * every later link nearby.
   */
  takeInLinksAround(start: Wildcard[]): void {
    const seen = new Set<Wildcard>(start);
    const queue = [...start];
    const reach = (wildcard: Wildcard) => {
      if (seen.has(wildcard)) return;
      seen.add(wildcard);
      queue.push(wildcard);
    };
    for (let wildcard = queue.shift(); wildcard !== undefined; wildcard = queue.shift()) {
      for (const type of wildcard.types) {
        for (const source of type.directSourceConnections) {
          this.unify(type, source);
          wildcardsIn(source).forEach(reach);
        }
        for (const linked of type.wildcardConnections) {
          this.unify(type, linked);
          reach(linked.wildcard);
        }
      }
    }
  }

  /** Makes the two types equal; false when that needs a type that contains itself. */
  unify(x: BaseType, y: BaseType): boolean {
    const a = this.walk(x);
    const b = this.walk(y);
    if (a instanceof WildcardType && b instanceof WildcardType) {
      const [left, right] = [this.find(a.wildcard), this.find(b.wildcard)];
      if (left !== right) this.parent.set(left, right);
      return true;
    }
    if (a instanceof WildcardType || b instanceof WildcardType) {
      const variable = this.find((a instanceof WildcardType ? a : (b as WildcardType)).wildcard);
      const type = a instanceof WildcardType ? b : a;
      if (this.occursIn(variable, type)) return false;
      this.bound.set(variable, type);
      return true;
    }
    const nested = nestedPair(a, b);
    // Types of different kinds do not link anything; whether they may be linked is another check.
    return nested === undefined || this.unify(nested[0], nested[1]);
  }

  private find(wildcard: Wildcard): Wildcard {
    let root = wildcard;
    for (let up = this.parent.get(root); up !== undefined; up = this.parent.get(root)) root = up;
    return root;
  }

  /** The type bound to a wildcard type's class, or the wildcard type itself while unbound. */
  private walk(type: BaseType): BaseType {
    if (!(type instanceof WildcardType)) return type;
    return this.bound.get(this.find(type.wildcard)) ?? type;
  }

  private occursIn(variable: Wildcard, type: BaseType): boolean {
    const seen = new Set<Wildcard>();
    // Lists, maps and options hold one type each, so the walk is a single path.
    let current: BaseType | undefined = type;
    while (current !== undefined) {
      if (current instanceof WildcardType) {
        const root = this.find(current.wildcard);
        if (root === variable) return true;
        if (seen.has(root)) return false;
        seen.add(root);
        current = this.bound.get(root);
      } else {
        current = nestedType(current);
      }
    }
    return false;
  }
}
