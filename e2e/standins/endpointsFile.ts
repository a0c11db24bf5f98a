// Writes the test build's endpoint file and gives the environment that hands it to the app.
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { appBinary, type AppFolders } from "../lib/app";

/** The web service's base address in builds that do not set one. */
export const webServiceBase = "https://web-service.kestrolune.invalid";

export function endpointsEnv(folders: AppFolders, endpoints: Record<string, string>): Record<string, string> {
  const file = join(folders.root, "endpoints.json");
  writeFileSync(file, JSON.stringify(endpoints));
  return { KESTROLUNE_TEST_ENDPOINTS: file };
}

/**
 * Whether the test build of the host reads an endpoint file. Tests that need their stand-ins
 * in place of the real services are skipped, and say so, where it does not.
 */
export const endpointsHookBuilt: boolean = existsSync(appBinary) && readFileSync(appBinary).includes("KESTROLUNE_TEST_ENDPOINTS");
