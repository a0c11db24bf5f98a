// Whether something accepts TCP connections on 127.0.0.1 at a port (a local server of the app).
import { readdirSync, readFileSync, readlinkSync } from "node:fs";
import { createConnection } from "node:net";
import { descendants } from "./process";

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

/**
 * The ports on 127.0.0.1 on which a descendant of `root` (the app a driver started) holds a
 * listening socket, read from /proc without connecting. A stopped server's port may be taken
 * by another program at once (another run on the machine was given the same free port), so
 * "the app no longer listens" is asked of the app's own sockets, not of the port.
 */
export function appListeningPorts(root: number): Set<number> {
  const portsByInode = new Map<string, number>();
  for (const line of readFileSync("/proc/net/tcp", "utf8").split("\n").slice(1)) {
    const fields = line.trim().split(/\s+/);
    const [address, port] = (fields[1] ?? "").split(":");
    // State 0A is LISTEN; the address is in the kernel's byte order.
    if (address === "0100007F" && fields[3] === "0A" && port) portsByInode.set(fields[9]!, parseInt(port, 16));
  }
  const ports = new Set<number>();
  for (const pid of descendants(root)) {
    let fds: string[] = [];
    try {
      fds = readdirSync(`/proc/${pid}/fd`);
    } catch {
      continue; // the process ended while it was read
    }
    for (const fd of fds) {
      try {
        const inode = /^socket:\[(\d+)\]$/.exec(readlinkSync(`/proc/${pid}/fd/${fd}`))?.[1];
        const port = inode === undefined ? undefined : portsByInode.get(inode);
        if (port !== undefined) ports.add(port);
      } catch {
        // closed while it was read
      }
    }
  }
  return ports;
}
