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
  /** For a number: the highest value the property takes; a higher one is held at it. */
  max?: number;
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

/**
 * The value a node holds for a property: a number (or a number's text) above the definition's
 * `max` is held at `max`; anything else as given.
 */
export function boundedPropertyValue(definition: PropertyDefinition, value: unknown): unknown {
  if (isResourceProperty(definition) || isChoiceProperty(definition) || definition.max === undefined) return value;
  const n = typeof value === "number" ? value : typeof value === "string" ? Number(value) : Number.NaN;
  return n > definition.max ? definition.max : value;
}

/** Adds each definition's key as its id, unless the definition names its own. */
export function normaliseProperties<P extends Record<string, PropertyDefinition>>(properties: P | undefined): NormalisedProperties<P> {
  const out: Record<string, PropertyDefinition & { id: string }> = {};
  for (const [key, definition] of Object.entries(properties ?? {})) {
    out[key] = { ...definition, id: definition.id ?? key };
  }
  return out as NormalisedProperties<P>;
}
