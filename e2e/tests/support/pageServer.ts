import { mkdtempSync, readFileSync, rmSync, statSync } from "node:fs";
import { createServer as createHttpServer } from "node:http";
import type { AddressInfo } from "node:net";
import { tmpdir } from "node:os";
import { extname, join, normalize } from "node:path";
import { fileURLToPath } from "node:url";
import { build } from "vite";

const desktopRoot = fileURLToPath(new URL("../../../web/desktop/", import.meta.url));

const contentTypes: Record<string, string> = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".svg": "image/svg+xml",
};

/**
 * Builds one HTML entry of the desktop page into a temporary folder and serves it on a port the
 * system picks. A production build loads at once, where a dev server would first transform and
 * pre-bundle on demand, which is slow on a busy machine.
 */
export async function servePageEntry(entry: string): Promise<{ url: string; close: () => Promise<void> }> {
  const outDir = mkdtempSync(join(tmpdir(), "kestrolune-page-"));
  await build({
    root: desktopRoot,
    configFile: `${desktopRoot}vite.config.ts`,
    logLevel: "error",
    build: { outDir, emptyOutDir: true, rollupOptions: { input: join(desktopRoot, entry) } },
  });
  const http = createHttpServer((req, res) => {
    const path = normalize(decodeURIComponent(new URL(req.url ?? "/", "http://x").pathname)).replace(/^(\.\.[/\\])+/, "");
    const file = join(outDir, path);
    try {
      if (!file.startsWith(outDir) || !statSync(file).isFile()) throw new Error("not a file");
      res.writeHead(200, { "content-type": contentTypes[extname(file)] ?? "application/octet-stream" });
      res.end(readFileSync(file));
    } catch {
      res.writeHead(404).end();
    }
  });
  await new Promise<void>((resolve, reject) => {
    http.once("error", reject);
    http.listen(0, "127.0.0.1", resolve);
  });
  const { port } = http.address() as AddressInfo;
  return {
    url: `http://127.0.0.1:${port}/${entry}`,
    close: async () => {
      await new Promise<void>((resolve) => http.close(() => resolve()));
      rmSync(outDir, { recursive: true, force: true });
    },
  };
}
