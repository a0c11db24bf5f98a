import type { Package } from "@kestrolune/engine";

/**
 * The packages with a settings panel, by name. The core's own list is sorted in place on
 * purpose: every later walk over the packages (pickers, menus) then sees them by name too.
 */
export function settingsPackages(packages: Package[]): Package[] {
  packages.sort((a, b) => a.name.localeCompare(b.name));
  return packages.filter((pkg) => pkg.SettingsUI !== undefined);
}
