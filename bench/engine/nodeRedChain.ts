/*
 * The engine benchmark's chain in Node-RED: ten "bench step" nodes wired one after the other
 * into a "bench end" node. A message put into the first step makes ten hops, as one event
 * makes through the engine's chain; the steps compute the same values. Node-RED runs with its
 * runtime only (no editor, no HTTP) in a child process of the benchmark, so that each side's
 * garbage collector sees its own heap only; each burst is timed inside the child.
 */
import { fork, type ChildProcess } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { timeWindow, type TimedWindow } from "./timedWindow";

interface Counter {
  count: number;
  last: number;
  target: number;
  onTarget: () => void;
}

/** The argument that makes the benchmark's bundle serve the chain instead of running the benchmark. */
export const NODE_RED_ROLE = "--node-red-chain";

// run.mjs bundles the benchmark into bench/output/; the node types stay beside the sources.
const nodesDir = fileURLToPath(new URL("../engine/node-red/", import.meta.url));

function flow(hops: number): object[] {
  const nodes: object[] = [{ id: "chain", type: "tab", label: "chain" }];
  for (let i = 0; i < hops; i++) {
    const next = i + 1 < hops ? `step${i + 1}` : "end";
    nodes.push({ id: `step${i}`, type: "bench step", z: "chain", a: i, b: i + 1, wires: [[next]] });
  }
  nodes.push({ id: "end", type: "bench end", z: "chain", wires: [] });
  return nodes;
}

type Request = { burst: number } | { stop: true };
type Reply = { ready: string } | { window: TimedWindow; last: number };

/** The child's side: starts Node-RED with the chain and answers burst requests until told to stop. */
export async function serveNodeRedChain(hops: number): Promise<void> {
  const { default: RED } = await import("node-red");
  const require = createRequire(import.meta.url);
  const counter = (require(join(nodesDir, "benchChain.cjs")) as { counter: Counter }).counter;
  const version = (require("node-red/package.json") as { version: string }).version;
  const userDir = mkdtempSync(join(tmpdir(), "kestrolune-node-red-"));
  writeFileSync(join(userDir, "flows.json"), JSON.stringify(flow(hops)));
  RED.init({
    userDir,
    flowFile: "flows.json",
    nodesDir: [nodesDir],
    httpAdminRoot: false,
    httpNodeRoot: false,
    telemetry: { enabled: false },
    logging: { console: { level: "off" } },
  });
  await RED.start();
  // The flows start after the runtime: wait for the first node to exist.
  let first = RED.nodes.getNode("step0");
  while (first === null) {
    await new Promise((resolve) => setTimeout(resolve, 10));
    first = RED.nodes.getNode("step0");
  }
  const entry = first;
  const burst = (runs: number) =>
    new Promise<void>((resolve) => {
      counter.count = 0;
      counter.target = runs;
      counter.onTarget = resolve;
      for (let i = 0; i < runs; i++) entry.receive({ payload: i });
    });
  const send = (reply: Reply) => process.send!(reply);
  process.on("message", (request: Request) => {
    if ("stop" in request) {
      void RED.stop().finally(() => {
        rmSync(userDir, { recursive: true, force: true });
        process.disconnect();
      });
      return;
    }
    void timeWindow(() => burst(request.burst)).then((window) => send({ window, last: counter.last }));
  });
  send({ ready: version });
}

export interface NodeRedChain {
  version: string;
  /** Puts `runs` messages into the first step at once; the window ends when all have reached the end. */
  burst(runs: number): Promise<TimedWindow>;
  /** The value the last message carried to the end. */
  lastValue(): number;
  stop(): Promise<void>;
}

/** Starts the benchmark's own bundle as the child that serves the chain. */
export async function startNodeRedChain(): Promise<NodeRedChain> {
  const child: ChildProcess = fork(fileURLToPath(import.meta.url), [NODE_RED_ROLE], { execArgv: ["--expose-gc"] });
  const next = () =>
    new Promise<Reply>((resolve, reject) => {
      const onExit = (code: number | null) => reject(new Error(`the Node-RED process ended (${code})`));
      child.once("exit", onExit);
      child.once("message", (reply: Reply) => {
        child.off("exit", onExit);
        resolve(reply);
      });
    });
  const ready = await next();
  if (!("ready" in ready)) throw new Error("the Node-RED process did not start");
  let last = 0;
  return {
    version: ready.ready,
    async burst(runs) {
      const answer = next();
      child.send({ burst: runs } satisfies Request);
      const reply = await answer;
      if (!("window" in reply)) throw new Error("the Node-RED process answered out of turn");
      last = reply.last;
      return reply.window;
    },
    lastValue: () => last,
    async stop() {
      const ended = new Promise((resolve) => child.once("exit", resolve));
      child.send({ stop: true } satisfies Request);
      await ended;
    },
  };
}
