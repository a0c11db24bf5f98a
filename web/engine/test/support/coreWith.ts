import { Core, type PackageFactory } from "../../src";

/** A core with the given packages registered, in order. */
export function coreWith(factories: readonly PackageFactory[]): Core {
  const core = new Core();
  for (const factory of factories) core.registerPackage(factory);
  return core;
}
