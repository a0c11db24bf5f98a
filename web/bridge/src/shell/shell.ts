// Opening addresses with the system's default handler, and local files as page URLs.
import { kalioApi } from "./globals";
import { invokeModule } from "./invoke";

/** Opens a URL in the system browser; the host refuses addresses outside its open pattern. */
export async function open(path: string): Promise<void> {
  await invokeModule("Shell", { cmd: "open", path });
}

/** A URL through which the page can load a local file (audio, pictures). */
export function convertFileSrc(path: string): string {
  return kalioApi().convertFileSrc(path);
}
