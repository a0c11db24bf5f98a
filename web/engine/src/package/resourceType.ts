import { createLazyMemo } from "@solid-primitives/memo";
import type { BaseType } from "../types/base";
import { createOwnRoot } from "../util/root";
import type { Package } from "./package";

/** One entry a resource type with sources offers (an account, an instance). */
export interface ResourceSource<TValue = unknown> {
  id: string;
  display: string;
  value: TValue;
  /**
   * Ids that project files written before may hold for this source. An item holding one
   * resolves to this source, and is written with `id` at the next save. Kept in memory only.
   */
  formerIds?: readonly string[];
}

/** The source a project item's stored id names: by its id, else by one of its former ids. */
export function findSource<TValue>(
  sources: ResourceSource<TValue>[],
  storedId: string | null | undefined,
): ResourceSource<TValue> | undefined {
  if (storedId === null || storedId === undefined) return undefined;
  return sources.find((source) => source.id === storedId) ?? sources.find((source) => source.formerIds?.includes(storedId));
}

interface ResourceTypeBase {
  /** Unique within its package; the project file refers to it by package and this name. */
  name: string;
  /** Set by `registerResourceType`. */
  package?: Package;
}

export interface SourcedResourceType<TValue = unknown> extends ResourceTypeBase {
  /** The available entries; evaluated lazily and remembered until what it read changes. */
  sources: (pkg?: Package) => ResourceSource<TValue>[];
  /** Where the user makes entries appear, shown while there are none (a connection to add, an account to enable). */
  sourcesHint?: string;
  type?: undefined;
}

export interface ValuedResourceType<TType extends BaseType = BaseType> extends ResourceTypeBase {
  type: TType;
  sources?: undefined;
}

export type ResourceType = SourcedResourceType | ValuedResourceType;

interface SourcedDeclaration<TValue> {
  name: string;
  sources: (pkg: Package) => ResourceSource<TValue>[];
  sourcesHint?: string;
}

export function createResourceType<TValue>(declaration: SourcedDeclaration<TValue>): SourcedResourceType<TValue>;
export function createResourceType<TType extends BaseType>(declaration: { name: string; type: TType }): ValuedResourceType<TType>;
export function createResourceType(declaration: SourcedDeclaration<unknown> | { name: string; type: BaseType }): ResourceType {
  if ("sources" in declaration) {
    const resourceType: SourcedResourceType = {
      name: declaration.name,
      sources: () => sources(),
      sourcesHint: declaration.sourcesHint,
    };
    // Packages are never unregistered: the root that owns the memo lives as long as the package.
    const sources = createOwnRoot().run(() => createLazyMemo(() => declaration.sources(resourceType.package!)));
    return resourceType;
  }
  return { name: declaration.name, type: declaration.type };
}
