// A default browser for http(s) URLs in the app's own XDG folders: it notes each URL it is
// given and fetches it, following redirects, as a browser that the user signs in with would.
import { chmodSync, existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import type { AppFolders } from "./app";

export interface FakeBrowser {
  /** What the app needs in its environment to find the browser. */
  env: Record<string, string>;
  /** The URLs opened so far, in order. */
  opened(): string[];
}

export function installFakeBrowser(folders: AppFolders): FakeBrowser {
  const log = join(folders.root, "browser-urls.log");
  const script = join(folders.root, "following-browser.sh");
  writeFileSync(script, ["#!/bin/sh", `printf '%s\\n' "$1" >> '${log}'`, `curl -s -L -o /dev/null "$1"`, ""].join("\n"));
  chmodSync(script, 0o755);
  mkdirSync(join(folders.data, "applications"), { recursive: true });
  writeFileSync(
    join(folders.data, "applications", "kl-following-browser.desktop"),
    `[Desktop Entry]\nType=Application\nName=Following Browser\nExec=${script} %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n`,
  );
  writeFileSync(
    join(folders.config, "mimeapps.list"),
    "[Default Applications]\nx-scheme-handler/https=kl-following-browser.desktop\nx-scheme-handler/http=kl-following-browser.desktop\n",
  );
  return {
    env: { XDG_DATA_DIRS: `${folders.data}:/usr/share` },
    opened: () => (existsSync(log) ? readFileSync(log, "utf8").split("\n").filter(Boolean) : []),
  };
}
