import type { Core } from "../../package/core";
import { Package } from "../../package/package";
import { addConversionNodes } from "./conversionNodes";
import { addEventNodes } from "./eventNodes";
import { addNumberNodes } from "./numberNodes";
import { addStringEventNodes } from "./stringEventNodes";
import { addTextNodes } from "./textNodes";
import { addRandomAndTimeNodes } from "./timeNodes";
import { addValueNodes } from "./valueNodes";

/** How long after the package is made "Kestrolune Started" fires. */
export const startedDelayMs = 5000;

export function utilsPackage(core: Core): Package {
  const pkg = new Package({ name: "Utils" });
  addTextNodes(pkg, core);
  addConversionNodes(pkg);
  addNumberNodes(pkg);
  addRandomAndTimeNodes(pkg);
  addValueNodes(pkg);
  addEventNodes(pkg);
  addStringEventNodes(pkg);
  // Once per page load: the project loaded when it fires gets it, no later one.
  setTimeout(() => pkg.emitEvent({ name: "KLLoaded", data: {} }), startedDelayMs);
  return pkg;
}
