// A stand-in for the system browser, registered as the default handler of http(s), mailto:
// and tel: through XDG mimeapps in a test's own folders: every address the app opens is
// appended to a log file.
import { chmodSync, mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import type { AppFolders } from "./app";

/** Registers the fake browser in the folders (before the app starts); returns its log's path. */
export function registerFakeBrowser(f: AppFolders): string {
  const log = join(f.root, "opened.txt");
  const script = join(f.root, "fake-browser.sh");
  writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${log}'\n`);
  chmodSync(script, 0o755);
  mkdirSync(join(f.data, "applications"), { recursive: true });
  writeFileSync(
    join(f.data, "applications", "fake-browser.desktop"),
    `[Desktop Entry]\nType=Application\nName=Fake Browser\nExec=${script} %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;x-scheme-handler/tel;\n`,
  );
  const handlers = ["http", "https", "mailto", "tel", "file", "ftp"]
    .map((s) => `x-scheme-handler/${s}=fake-browser.desktop`)
    .join("\n");
  writeFileSync(join(f.config, "mimeapps.list"), `[Default Applications]\n${handlers}\n`);
  return log;
}
