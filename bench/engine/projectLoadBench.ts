/*
 * Project load benchmark: measured side by side in one run, printed as ratios.
 *  1. Load time of a generated project of 2N nodes against one of N nodes (N = 1,000).
 *  2. Load time of the N-node project against JSON.parse of the same text.
 *  3. Heap after 10 reloads against the heap after one.
 *  4. For scale: load time of the N-node project against making the same N nodes with
 *     `createNode` (no file, no links), the engine's own cost of a node.
 * A load is what opening a file does: parse, check the record, build the project, swap it in.
 * The projects hold exec chains, wildcard nodes resolved by their links, and variables.
 */
import { Core, Package, Project, loadProjectText, types } from "@kestrolune/engine";

function gc(): void {
  (globalThis as { gc?: () => void }).gc?.();
}

// Timers a load or dispose left pending hold the previous project until they fire; let them
// fire first, so what is measured is what stays.
async function heapUsed(): Promise<number> {
  await new Promise((r) => setTimeout(r, 20));
  gc();
  gc();
  return process.memoryUsage().heapUsed;
}

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid]! : (sorted[mid - 1]! + sorted[mid]!) / 2;
}

function createBenchCore(): Core {
  const core = new Core();
  core.registerPackage(() =>
    new Package({ name: "Bench" })
      .createEventSchema({
        name: "Start",
        event: "start",
        createIO: ({ io }) => ({ out: io.execOutput({ id: "out" }), value: io.dataOutput({ id: "value", type: types.int }) }),
        run: () => undefined,
      })
      .createSchema({
        name: "Step",
        type: "exec",
        createIO: ({ io }) => ({
          a: io.dataInput({ id: "a", type: types.int }),
          b: io.dataInput({ id: "b", type: types.string }),
          out: io.dataOutput({ id: "out", type: types.int }),
        }),
        run: () => undefined,
      })
      .createSchema({
        name: "Echo",
        type: "pure",
        createIO: ({ io }) => {
          const w = io.wildcard("T");
          return { in: io.dataInput({ id: "in", type: types.wildcard(w) }), out: io.dataOutput({ id: "out", type: types.wildcard(w) }) };
        },
        run: () => undefined,
      }),
  );
  return core;
}

/** A file of one graph: a start node, then steps chained by exec, each fed by a wildcard echo of the previous step. */
function generateProject(nodeCount: number): string {
  const nodes: Record<string, unknown> = {};
  const connections: unknown[] = [];
  const node = (id: number, schema: string, defaultValues: Record<string, unknown>) => {
    nodes[String(id)] = {
      id,
      name: "",
      position: [id * 10, id % 7],
      schema: { package: "Bench", id: schema },
      defaultValues,
      properties: {},
    };
  };
  node(0, "Start", {});
  let previousStep = 0;
  let previousExec = "out";
  let previousValue = "value";
  for (let id = 1; id + 1 < nodeCount; id += 2) {
    const echo = id;
    const step = id + 1;
    node(echo, "Echo", { in: 0 });
    node(step, "Step", { a: 1, b: `step ${step}` });
    connections.push({ from: { node: previousStep, output: previousValue }, to: { node: echo, input: "in" } });
    connections.push({ from: { node: echo, output: "out" }, to: { node: step, input: "a" } });
    connections.push({ from: { node: previousStep, output: previousExec }, to: { node: step, input: "exec" } });
    previousStep = step;
    previousExec = "exec";
    previousValue = "out";
  }
  const variableCount = nodeCount / 20;
  const variables = Array.from({ length: variableCount }, (_, i) =>
    i % 2
      ? { id: i, name: `list ${i}`, value: [1, 2, 3], type: { variant: "list", item: "int" } }
      : { id: i, name: `map ${i}`, value: { b: "x", a: "y" }, type: { variant: "map", value: "string" } },
  );
  return JSON.stringify({
    graphIdCounter: 1,
    graphs: [{ id: 0, name: "Main", nodeIdCounter: nodeCount, nodes, connections, variables }],
    counter: variableCount,
    variables,
  });
}

/** One load into a fresh core, so the time holds no disposal of an earlier project. */
async function timeLoad(text: string): Promise<number> {
  const core = createBenchCore();
  // Start each measurement from a collected heap, so no load pays for an earlier one's garbage.
  gc();
  const start = performance.now();
  await loadProjectText(core, text);
  const elapsed = performance.now() - start;
  core.project.dispose();
  return elapsed;
}

function timeCreateNodes(core: Core, nodeCount: number): number {
  const project = new Project(core);
  const graph = project.createGraph();
  const schemas = [core.schema("Bench", "Start")!, core.schema("Bench", "Echo")!, core.schema("Bench", "Step")!];
  gc();
  const start = performance.now();
  for (let id = 0; id < nodeCount; id++)
    graph.createNode({ schema: schemas[id === 0 ? 0 : 2 - (id % 2)]!, position: { x: id * 10, y: id % 7 } });
  const elapsed = performance.now() - start;
  project.dispose();
  return elapsed;
}

function timeParse(text: string, times: number): number {
  gc();
  const start = performance.now();
  for (let i = 0; i < times; i++) JSON.parse(text);
  return performance.now() - start;
}

async function main(): Promise<void> {
  const N = 1000;
  const small = generateProject(N);
  const large = generateProject(2 * N);
  const core = createBenchCore();
  for (let i = 0; i < 3; i++) {
    await timeLoad(small);
    await timeLoad(large);
  }
  const loadN: number[] = [];
  const load2N: number[] = [];
  const parse30: number[] = [];
  const createN: number[] = [];
  for (let round = 0; round < 9; round++) {
    loadN.push(await timeLoad(small));
    load2N.push(await timeLoad(large));
    parse30.push(timeParse(small, 30));
    createN.push(timeCreateNodes(core, N));
  }
  await loadProjectText(core, large);
  const nodesLoaded = core.project.graphs.get(0)!.nodes.size;

  const heapCore = createBenchCore();
  await loadProjectText(heapCore, small);
  const afterOne = await heapUsed();
  for (let i = 0; i < 9; i++) await loadProjectText(heapCore, small);
  const afterTen = await heapUsed();
  for (let i = 0; i < 10; i++) await loadProjectText(heapCore, small);
  const afterTwenty = await heapUsed();

  const ms = (value: number) => `${value.toFixed(1)} ms`;
  console.log(`project load, ${N} and ${2 * N} nodes (${nodesLoaded} in the last load), medians of 9 rounds`);
  console.log(`  load ${N}: ${ms(median(loadN))}   load ${2 * N}: ${ms(median(load2N))}   30 x JSON.parse (${N}): ${ms(median(parse30))}`);
  console.log(`  time(2N) / time(N):            ${(median(load2N) / median(loadN)).toFixed(2)}  (at most 2.3)`);
  console.log(`  load(N) / 30 x JSON.parse(N):  ${(median(loadN) / median(parse30)).toFixed(2)}  (at most 1)`);
  console.log(
    `  load(N) / createNode x N:      ${(median(loadN) / median(createN)).toFixed(2)}  (createNode x ${N}: ${ms(median(createN))})`,
  );
  console.log(
    `  heap after 10 reloads / after 1: ${(afterTen / afterOne).toFixed(3)}  (${(afterOne / 1e6).toFixed(1)} MB -> ${(afterTen / 1e6).toFixed(1)} MB; at most 1.10; after 20: ${(afterTwenty / 1e6).toFixed(1)} MB)`,
  );
}

await main();
