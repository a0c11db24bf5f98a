import type { BaseType } from "../types/base";
import type { Node } from "../model/node";
import type { ResourceType } from "./resourceType";

export interface PropertyChoice {
  id: string;
  display: string;
}

export interface ValuePropertyDefinition<TType extends BaseType = BaseType> {
  id?: string;
  name: string;
  type: TType;
  default?: unknown;
}

export interface ChoicePropertyDefinition {
  id?: string;
  name: string;
  source: (args: { node: Node }) => PropertyChoice[];
}

export interface ResourcePropertyDefinition<TResource extends ResourceType = ResourceType> {
  id?: string;
  name: string;
  resource: TResource;
}

export type PropertyDefinition = ValuePropertyDefinition | ChoicePropertyDefinition | ResourcePropertyDefinition;

/** A schema's property definitions after registration: each carries its id. */
export type NormalisedProperties<P extends Record<string, PropertyDefinition>> = {
  [K in keyof P]: P[K] & { id: string };
};

export function isResourceProperty(definition: PropertyDefinition): definition is ResourcePropertyDefinition {
  return "resource" in definition;
}

export function isChoiceProperty(definition: PropertyDefinition): definition is ChoicePropertyDefinition {
  return "source" in definition;
}

/** Adds each definition's key as its id, unless the definition names its own. */
export function normaliseProperties<P extends Record<string, PropertyDefinition>>(properties: P | undefined): NormalisedProperties<P> {
  const out: Record<string, PropertyDefinition & { id: string }> = {};
  for (const [key, definition] of Object.entries(properties ?? {})) {
    out[key] = { ...definition, id: definition.id ?? key };
  }
  return out as NormalisedProperties<P>;
}
