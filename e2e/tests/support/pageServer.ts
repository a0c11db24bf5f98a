import { createServer as createHttpServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { fileURLToPath } from "node:url";
import { createServer } from "vite";

const desktopRoot = fileURLToPath(new URL("../../../web/desktop/", import.meta.url));

/** Serves the desktop page's sources on a port the system picks, so parallel runs never collide. */
export async function startPageServer(): Promise<{ url: string; close: () => Promise<void> }> {
  const vite = await createServer({
    root: desktopRoot,
    configFile: `${desktopRoot}vite.config.ts`,
    logLevel: "error",
    appType: "mpa",
    server: { middlewareMode: true, hmr: false },
  });
  const http: Server = createHttpServer(vite.middlewares);
  await new Promise<void>((resolve, reject) => {
    http.once("error", reject);
    http.listen(0, "127.0.0.1", resolve);
  });
  const { port } = http.address() as AddressInfo;
  return {
    url: `http://127.0.0.1:${port}`,
    close: async () => {
      await new Promise<void>((resolve) => http.close(() => resolve()));
      await vite.close();
    },
  };
}
