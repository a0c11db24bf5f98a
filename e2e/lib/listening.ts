// Whether something accepts TCP connections on 127.0.0.1 at a port (a local server of the app).
import { createConnection } from "node:net";

export function listening(port: number): Promise<boolean> {
  return new Promise<boolean>((ok) => {
    const socket = createConnection({ host: "127.0.0.1", port });
    socket.once("connect", () => {
      socket.destroy();
      ok(true);
    });
    socket.once("error", () => ok(false));
  });
}
