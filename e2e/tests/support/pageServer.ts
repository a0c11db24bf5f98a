import { fileURLToPath } from "node:url";
import { createServer, type ViteDevServer } from "vite";

const desktopRoot = fileURLToPath(new URL("../../../web/desktop/", import.meta.url));

/** Serves the desktop page's sources on a free local port. */
export async function startPageServer(): Promise<{ url: string; server: ViteDevServer }> {
  const server = await createServer({
    root: desktopRoot,
    configFile: `${desktopRoot}vite.config.ts`,
    logLevel: "error",
    server: { host: "127.0.0.1", port: 0, strictPort: false, hmr: false },
  });
  await server.listen();
  const address = server.httpServer?.address();
  if (!address || typeof address === "string") throw new Error("page server has no port");
  return { url: `http://127.0.0.1:${address.port}`, server };
}
