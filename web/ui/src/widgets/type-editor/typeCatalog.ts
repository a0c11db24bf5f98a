import { createContext, useContext } from "solid-js";
import type { Enum, Struct } from "@kestrolune/engine";

/** A package's declared definitions, as the picker lists them. */
export interface CatalogPackage {
  name: string;
  structs: readonly Struct[];
  enums: readonly Enum[];
}

/** What the type picker offers beyond the built-in types: the project's and the packages' definitions. */
export interface TypeCatalog {
  /** The current project's custom structs. */
  customStructs: () => readonly Struct[];
  /** The core's packages, in registration order. */
  packages: () => readonly CatalogPackage[];
}

const emptyCatalog: TypeCatalog = { customStructs: () => [], packages: () => [] };

const TypeCatalogContext = createContext<TypeCatalog>(emptyCatalog);

export const TypeCatalogProvider = TypeCatalogContext.Provider;

export function useTypeCatalog(): TypeCatalog {
  return useContext(TypeCatalogContext);
}
