// Reading and writing files through the shell.
import { invokeModule } from "./invoke";

export interface FsOptions {
  dir?: number;
}

export function readTextFile(path: string, options: FsOptions = {}): Promise<string> {
  return invokeModule("Fs", { cmd: "readTextFile", path, options });
}

/** Writes the text's UTF-8 bytes; the host replaces the file atomically. */
export async function writeFile(path: string, contents: string, options: FsOptions = {}): Promise<void> {
  const bytes = Array.from(new TextEncoder().encode(contents));
  await invokeModule("Fs", { cmd: "writeFile", path, contents: bytes, options });
}
