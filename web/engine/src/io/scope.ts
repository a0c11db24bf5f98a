import type { BaseType } from "../types/base";

export interface ScopeOutputDeclaration {
  id: string;
  name?: string;
  type: BaseType;
}

/** The data outputs a scope link carries into the linked node. */
export interface ScopeDefinition {
  outputs: ScopeOutputDeclaration[];
}

export class ScopeBuilder implements ScopeDefinition {
  readonly outputs: ScopeOutputDeclaration[] = [];

  output(declaration: ScopeOutputDeclaration): void {
    this.outputs.push(declaration);
  }
}
