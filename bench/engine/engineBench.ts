/*
 * Engine benchmark: measured side by side in one run, printed as ratios.
 *  1. Runs per second of one event through a chain of 10 exec nodes with two pure inputs
 *     each, each run awaited before the next, against a hand-written loop that awaits once per
 *     hop and computes the same values.
 *  2. Events per second into 100 event nodes of one package.
 *  3. Heap after 10,000 emissions, once the runs have ended, against the heap before them.
 *  4. A burst of 100,000 events into the same chain, emitted at once, against the same burst
 *     into a chain of 10 nodes in Node-RED run in this process: time from the first emission
 *     to the last run's end, and the share of that window spent collecting garbage.
 */
import { Core, Package, types, type Graph, type Node } from "@kestrolune/engine";
import { median } from "../stats";
import { NODE_RED_ROLE, serveNodeRedChain, startNodeRedChain } from "./nodeRedChain";
import { cpuTime, gc, stopTiming, timeWindow, type TimedWindow } from "./timedWindow";

const CHAIN_LENGTH = 10;

function minorGc(): void {
  (globalThis as { gc?: (options: { type: "minor" }) => void }).gc?.({ type: "minor" });
}

function heapUsed(): number {
  gc();
  gc();
  return process.memoryUsage().heapUsed;
}

function createBenchCore() {
  let finish: (() => void) | undefined;
  let lastValue = 0;
  const core = new Core();
  const pkg = core.registerPackage(() =>
    new Package({ name: "Bench" })
      .createEventSchema({
        name: "Start",
        event: "start",
        createIO: ({ io }) => io.execOutput({ id: "out" }),
        run: ({ ctx, io }) => ctx.exec(io),
      })
      .createEventSchema({
        name: "Tick",
        event: "tick",
        createIO: () => undefined,
        run: () => undefined,
      })
      .createSchema({
        name: "Constant",
        type: "pure",
        properties: { value: { name: "Value", type: types.int } },
        createIO: ({ io }) => io.dataOutput({ id: "out", type: types.int }),
        run: ({ ctx, io, properties }) => ctx.setOutput(io, ctx.getProperty(properties.value)),
      })
      .createSchema({
        name: "Step",
        type: "exec",
        createIO: ({ io }) => ({
          a: io.dataInput({ id: "a", type: types.int }),
          b: io.dataInput({ id: "b", type: types.int }),
          out: io.dataOutput({ id: "out", type: types.int }),
        }),
        run: ({ ctx, io }) => ctx.setOutput(io.out, ctx.getInput(io.a) * 2 + ctx.getInput(io.b)),
      })
      .createSchema({
        name: "End",
        type: "exec",
        createIO: ({ io }) => io.dataInput({ id: "value", type: types.int }),
        run: ({ ctx, io }) => {
          lastValue = ctx.getInput(io);
          finish?.();
        },
      }),
  );
  const graph = core.project.createGraph();
  const place = (name: string, properties?: Record<string, unknown>): Node =>
    graph.createNode({ schema: pkg.schema(name)!, position: { x: 0, y: 0 }, properties });
  return {
    core,
    pkg,
    graph,
    place,
    lastValue: () => lastValue,
    onFinish: (fn: () => void) => (finish = fn),
  };
}

function buildChain(bench: Bench): void {
  const { graph, place } = bench;
  let previous: { node: Node; out: string } = { node: place("Start"), out: "out" };
  for (let i = 0; i < CHAIN_LENGTH; i++) {
    const step = place("Step");
    const link = (g: Graph, from: Node, output: string, to: Node, input: string) => {
      if (!g.connectPins(from.output(output)!, to.input(input)!)) throw new Error("link refused");
    };
    link(graph, previous.node, previous.out, step, "exec");
    link(graph, place("Constant", { value: i }), "out", step, "a");
    link(graph, place("Constant", { value: i + 1 }), "out", step, "b");
    previous = { node: step, out: "exec" };
  }
  const end = place("End");
  graph.connectPins(previous.node.output("exec")!, end.input("exec")!);
  graph.connectPins(previous.node.output("out")!, end.input("value")!);
}

type Bench = ReturnType<typeof createBenchCore>;

/**
 * Runs the chain of a bench built once: a core and graph made afresh for each round would have
 * the code compiled for the old ones thrown away and rebuilt inside the timed loop.
 */
async function engineChain(bench: Bench, runs: number): Promise<number> {
  const started = cpuTime();
  for (let i = 0; i < runs; i++) {
    await new Promise<void>((resolve) => {
      bench.onFinish(resolve);
      bench.pkg.emitEvent({ name: "start", data: i });
    });
  }
  const elapsed = cpuTime() - started;
  if (bench.lastValue() !== (CHAIN_LENGTH - 1) * 2 + CHAIN_LENGTH) throw new Error("the engine computed a wrong value");
  return elapsed;
}

/** The same values, computed by hand with one await per hop. */
async function baselineChain(runs: number): Promise<number> {
  let last = 0;
  const started = cpuTime();
  for (let run = 0; run < runs; run++) {
    for (let i = 0; i < CHAIN_LENGTH; i++) {
      await Promise.resolve();
      const a = i;
      const b = i + 1;
      last = a * 2 + b;
    }
  }
  const elapsed = cpuTime() - started;
  if (last !== (CHAIN_LENGTH - 1) * 2 + CHAIN_LENGTH) throw new Error("baseline computed a wrong value");
  return elapsed;
}

async function fanOut(events: number): Promise<{ elapsed: number; heapBefore: number; heapAfter: number }> {
  const bench = createBenchCore();
  for (let i = 0; i < 100; i++) bench.place("Tick");
  for (let i = 0; i < 200; i++) bench.pkg.emitEvent({ name: "tick", data: i });
  await new Promise((resolve) => setTimeout(resolve, 0));
  const heapBefore = heapUsed();
  const started = performance.now();
  for (let i = 0; i < events; i++) {
    bench.pkg.emitEvent({ name: "tick", data: i });
    if (i % 100 === 99) await Promise.resolve();
  }
  const elapsed = performance.now() - started;
  await new Promise((resolve) => setTimeout(resolve, 10));
  const heapAfter = heapUsed();
  return { elapsed, heapBefore, heapAfter };
}

/** Emits `runs` events at once and resolves when every run has reached the end of the chain. */
function engineBurst(bench: Bench, runs: number): Promise<void> {
  let ended = 0;
  return new Promise<void>((resolve) => {
    bench.onFinish(() => {
      if (++ended === runs) resolve();
    });
    for (let i = 0; i < runs; i++) bench.pkg.emitEvent({ name: "start", data: i });
  });
}

const fmt = (n: number, digits = 2) => n.toFixed(digits);
const percent = (n: number) => `${(n * 100).toFixed(1)}%`;
const spread = (values: number[], show: (n: number) => string) =>
  `${show(median(values))} (${show(Math.min(...values))}–${show(Math.max(...values))})`;

async function burstAgainstNodeRed(): Promise<void> {
  const RUNS = Number(process.env.BENCH_BURST_RUNS ?? 100_000);
  const ROUNDS = 5;
  const bench = createBenchCore();
  buildChain(bench);
  const nodeRed = await startNodeRedChain();
  const expected = (CHAIN_LENGTH - 1) * 2 + CHAIN_LENGTH;
  try {
    // Warm both, then alternate so that load from other processes hits both alike.
    await engineBurst(bench, RUNS / 5);
    await nodeRed.burst(RUNS / 5);
    const engine: TimedWindow[] = [];
    const red: TimedWindow[] = [];
    for (let round = 0; round < ROUNDS; round++) {
      engine.push(await timeWindow(() => engineBurst(bench, RUNS)));
      red.push(await nodeRed.burst(RUNS));
    }
    if (bench.lastValue() !== expected) throw new Error("the engine computed a wrong value");
    if (nodeRed.lastValue() !== expected) throw new Error("Node-RED computed a wrong value");
    const ms = (n: number) => `${fmt(n, 0)} ms`;
    const show = (name: string, windows: TimedWindow[]) => {
      const wall = spread(
        windows.map((w) => w.wall),
        ms,
      );
      const cpu = spread(
        windows.map((w) => w.cpu),
        ms,
      );
      const collecting = spread(
        windows.map((w) => w.gcShare),
        percent,
      );
      console.log(`  ${name} ${wall}, CPU ${cpu}, garbage collection ${collecting} of the window`);
    };
    console.log(
      `burst of ${RUNS} events through the same chain, against Node-RED ${nodeRed.version} in a child process (${ROUNDS} alternating rounds):`,
    );
    show("engine  ", engine);
    show("Node-RED", red);
    const ratio = (pick: (w: TimedWindow) => number) => median(red.map(pick)) / median(engine.map(pick));
    const wallRatio = fmt(
      ratio((w) => w.wall),
      1,
    );
    const cpuRatio = fmt(
      ratio((w) => w.cpu),
      1,
    );
    console.log(`  Node-RED time / engine time: ${wallRatio} (goal: at least 20), in CPU time ${cpuRatio}`);
    // The least disturbed window of each side, for a machine that others load as well.
    const fastest = (windows: TimedWindow[]) => Math.min(...windows.map((w) => w.wall));
    console.log(`  the same from each side's fastest window: ${fmt(fastest(red) / fastest(engine), 1)}`);
    console.log(`  engine garbage collection: ${percent(median(engine.map((w) => w.gcShare)))} of the window (goal: under 25%)`);
  } finally {
    stopTiming();
    await nodeRed.stop();
  }
}

async function main(): Promise<void> {
  const RUNS = 5_000;
  const PAIRS = 9;
  // Warm both paths, then measure them alternately in pairs so that load from other processes
  // hits both alike; the median of the pairs' ratios shrugs off a burst in one pair. A young
  // generation collection before each timed loop leaves no garbage of one side to be collected
  // in the other's time. Not a full one: that also drops the type feedback of the warmed code,
  // and the loop after it would time the warm-up again.
  const bench = createBenchCore();
  buildChain(bench);
  await engineChain(bench, 2_000);
  await baselineChain(2_000);
  let engine = 0;
  let baseline = 0;
  const ratios: number[] = [];
  for (let pair = 0; pair < PAIRS; pair++) {
    minorGc();
    const engineTime = await engineChain(bench, RUNS);
    minorGc();
    const baselineTime = await baselineChain(RUNS);
    engine += engineTime;
    baseline += baselineTime;
    ratios.push(engineTime / baselineTime);
  }
  const engineRate = (PAIRS * RUNS) / (engine / 1000);
  const baselineRate = (PAIRS * RUNS) / (baseline / 1000);
  console.log(`chain of ${CHAIN_LENGTH} exec nodes, 2 pure inputs each (${PAIRS} pairs of ${RUNS} runs, CPU time):`);
  console.log(`  engine   ${fmt(engineRate, 0)} runs/s`);
  console.log(`  baseline ${fmt(baselineRate, 0)} runs/s`);
  console.log(`  engine time / baseline time: total ${fmt(engine / baseline)}, median of pairs ${fmt(median(ratios))} (goal: at most 5)`);

  const EVENTS = 10_000;
  const fan = await fanOut(EVENTS);
  console.log(`100 event nodes of one package:`);
  console.log(`  ${fmt(EVENTS / (fan.elapsed / 1000), 0)} events/s (${fmt((EVENTS * 100) / (fan.elapsed / 1000), 0)} runs/s)`);
  console.log(`  heap after ${EVENTS} emissions / heap before = ${fmt(fan.heapAfter / fan.heapBefore, 3)}`);
  console.log(`  heap growth: ${fmt((fan.heapAfter - fan.heapBefore) / 1024, 1)} KiB`);

  await burstAgainstNodeRed();
}

if (process.argv.includes(NODE_RED_ROLE)) await serveNodeRedChain(CHAIN_LENGTH);
else await main();
