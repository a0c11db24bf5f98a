// The updater against a local HTTPS endpoint that serves packages signed with Debian's
// minisign tool. The test build trusts the test CA and installs into a temporary file.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createServer, type Server } from "node:https";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { freePort, startApp } from "../lib/app";
import { until } from "../lib/until";
import { pluginCall } from "../lib/page";
import { makeTestCa } from "../lib/test_ca";

const dir = mkdtempSync(join(tmpdir(), "kestrolune-updater-"));
let server: Server;
let port = 0;
let mode: "good" | "tampered" | "replay" | "huge" | "huge-chunked" | "none" = "none";
let publicKey = "";
let caFile = "";
const requests: string[] = [];
const goodPackage = Buffer.from("#!/bin/sh\necho 'Kestrolune 0.2.0'\n");
const oldPackage = Buffer.from("#!/bin/sh\necho 'Kestrolune 0.0.1'\n");
// One byte over the updater's limit of 256 MiB.
const hugeSize = 256 * 1024 * 1024 + 1;

beforeAll(async () => {
  const ca = makeTestCa(dir);
  caFile = ca.caFile;
  execFileSync("minisign", ["-G", "-W", "-p", join(dir, "k.pub"), "-s", join(dir, "k.sec")], { stdio: "ignore" });
  publicKey = readFileSync(join(dir, "k.pub")).toString("base64");
  writeFileSync(join(dir, "package"), goodPackage);
  execFileSync("minisign", ["-S", "-s", join(dir, "k.sec"), "-m", join(dir, "package"), "-t", "kestrolune 0.2.0"], { stdio: "ignore" });
  const signature = readFileSync(join(dir, "package.minisig"), "utf8");
  // An old release, validly signed for its own version.
  writeFileSync(join(dir, "old"), oldPackage);
  execFileSync("minisign", ["-S", "-s", join(dir, "k.sec"), "-m", join(dir, "old"), "-t", "kestrolune 0.0.1"], { stdio: "ignore" });
  const oldSignature = readFileSync(join(dir, "old.minisig"), "utf8");
  const tampered = Buffer.from(goodPackage);
  tampered[12] ^= 1;

  server = createServer({ key: ca.key, cert: ca.cert }, (req, res) => {
    requests.push(req.url ?? "");
    if (req.url === "/update/kestrolune/kestrolune/linux-x86_64/0.1.9") {
      if (mode === "none") return res.writeHead(204).end();
      res.writeHead(200, { "content-type": "application/json" });
      const offered = mode === "replay" ? { version: "9.9.9", signature: oldSignature } : { version: "0.2.0", signature };
      return res.end(
        JSON.stringify({
          ...offered,
          notes: "Faster.",
          pub_date: "2026-12-01T00:00:00Z",
          url: `https://127.0.0.1:${port}/package/${mode}`,
        }),
      );
    }
    if (req.url === "/package/good") return res.writeHead(200).end(goodPackage);
    if (req.url === "/package/replay") return res.writeHead(200).end(oldPackage);
    if (req.url === "/package/tampered") return res.writeHead(200).end(tampered);
    if (req.url === "/package/huge") return res.writeHead(200, { "content-length": String(hugeSize) }).end(Buffer.alloc(hugeSize));
    if (req.url === "/package/huge-chunked") {
      // No length announced: the limit is found while the body arrives.
      const chunk = Buffer.alloc(1024 * 1024);
      let sent = 0;
      res.writeHead(200);
      const more = () => {
        while (sent < hugeSize) {
          sent += chunk.length;
          if (!res.write(chunk)) return void res.once("drain", more);
        }
        res.end();
      };
      res.on("error", () => undefined);
      return more();
    }
    res.writeHead(404).end();
  });
  await new Promise<void>((ok) => server.listen(0, "127.0.0.1", ok));
  port = (server.address() as { port: number }).port;
});

afterAll(async () => {
  server?.close();
  rmSync(dir, { recursive: true, force: true });
});

/** The local endpoint on a port; an empty endpoint leaves the build's own. */
const localEndpoint = (endpointPort: number) =>
  `https://127.0.0.1:${endpointPort}/update/kestrolune/kestrolune/{{target}}-{{arch}}/{{current_version}}`;

async function runUpdater(endpoint: string, answer: "yes" | "no" = "yes") {
  const installPath = join(dir, `installed-${Date.now()}`);
  const app = await startApp({
    env: {
      KESTROLUNE_TEST_UPDATE_ENDPOINT: endpoint,
      KESTROLUNE_TEST_UPDATE_PUBKEY: publicKey,
      KESTROLUNE_TEST_CA_FILE: caFile,
      KESTROLUNE_TEST_INSTALL_PATH: installPath,
      KESTROLUNE_TEST_UPDATE_ANSWER: answer,
    },
  });
  try {
    const outcome = await until(
      () => app.session.evaluate<string>(pluginCall, "updater_outcome", {}),
      Boolean,
      "the updater's outcome",
      // Generous: a loaded machine takes long to start the app and make the HTTPS round trips.
      60_000,
      100,
    ).catch(() => "");
    // Start-up went on regardless: the page answers.
    expect(await app.session.evaluate(pluginCall, "echo", { value: "alive" })).toBe("alive");
    return { outcome, installPath };
  } finally {
    await app.dispose();
  }
}

describe("updater", () => {
  it("installs a package whose signature verifies", async () => {
    mode = "good";
    const { outcome, installPath } = await runUpdater(localEndpoint(port));
    expect(outcome).toBe("installed 0.2.0");
    expect(readFileSync(installPath)).toEqual(goodPackage);
    expect(requests).toContain("/update/kestrolune/kestrolune/linux-x86_64/0.1.9");
  });

  it("never installs a package with one byte changed", async () => {
    mode = "tampered";
    const { outcome, installPath } = await runUpdater(localEndpoint(port));
    expect(outcome).toMatch(/^refused: /);
    expect(existsSync(installPath)).toBe(false);
  });

  it("never installs an old package offered as a newer version", async () => {
    mode = "replay";
    const { outcome, installPath } = await runUpdater(localEndpoint(port));
    expect(outcome).toBe('refused: the package is signed as "kestrolune 0.0.1", not as version 9.9.9');
    expect(existsSync(installPath)).toBe(false);
  });

  it.each(["huge", "huge-chunked"] as const)("refuses a package over 256 MiB and says why (%s)", async (size) => {
    mode = size;
    const { outcome, installPath } = await runUpdater(localEndpoint(port));
    expect(outcome).toBe("refused: The update package is larger than 256 MiB");
    expect(existsSync(installPath)).toBe(false);
  });

  it("installs nothing when the user declines", async () => {
    mode = "good";
    const { outcome, installPath } = await runUpdater(localEndpoint(port), "no");
    expect(outcome).toBe("declined");
    expect(existsSync(installPath)).toBe(false);
  });

  it("starts normally when there is no update or the endpoint is unreachable", async () => {
    mode = "none";
    expect((await runUpdater(localEndpoint(port))).outcome).toBe("no update");
    expect((await runUpdater(localEndpoint(await freePort()))).outcome).toMatch(/^failed: /);
  });

  it("fails against the build's default server, which names no real host, and start-up goes on", async () => {
    // No update server comes with the project: the name cannot resolve (or, offline, the lookup times out).
    expect((await runUpdater("")).outcome).toMatch(/^failed: .*(updates\.kestrolune\.invalid|Resolving timed out)/);
  });
});
