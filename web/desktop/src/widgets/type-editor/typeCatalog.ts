import { createContext, useContext } from "solid-js";
import type { TypeAlgebra } from "./typeChips";

/** A package's named definitions, as the picker lists them. */
export interface CatalogPackage<S, E> {
  name: string;
  structs: readonly S[];
  enums: readonly E[];
}

/**
 * Where the type editor finds its types: how to take a type apart and build one, the project's
 * custom structs and the core's packages in their registration order.
 */
export interface TypeCatalog<T, S, E> {
  algebra: TypeAlgebra<T, S, E>;
  definitionName: (definition: S | E) => string;
  customStructs: () => readonly S[];
  packages: () => readonly CatalogPackage<S, E>[];
}

// The element types are only known where a provider sets them, so the context is stored loosely.
// eslint-disable-next-line @typescript-eslint/no-explicit-any
const TypeCatalogContext = createContext<TypeCatalog<any, any, any>>();

export const TypeCatalogProvider = TypeCatalogContext.Provider;

export function useTypeCatalog<T, S, E>(): TypeCatalog<T, S, E> {
  const catalog = useContext(TypeCatalogContext);
  if (!catalog) throw new Error("The type editor needs a TypeCatalogProvider");
  return catalog as TypeCatalog<T, S, E>;
}
