/*
 * For Each benchmark: a loop over N and then 2N items whose body pushes each element into a
 * list (Body -> Push List Value), timed side by side in one run. Prints time(2N) / time(N);
 * a loop without quadratic cost stays near 2.
 */
import { median } from "../stats";
import { Core, ExecutionContext, Package, listPackage, logicPackage, types, type Node } from "@kestrolune/engine";

const N = Number(process.env.FOR_EACH_N ?? 20_000);
const ROUNDS = 7;

function createLoop() {
  const cells = { items: [] as number[], target: [] as number[] };
  const core = new Core();
  core.registerPackage(logicPackage);
  core.registerPackage(listPackage);
  const bench = core.registerPackage(() =>
    new Package({ name: "Bench" })
      .createSchema({
        name: "Items",
        type: "pure",
        createIO: ({ io }) => io.dataOutput({ id: "out", type: types.list(types.int) }),
        run: ({ ctx, io }) => ctx.setOutput(io, cells.items),
      })
      .createSchema({
        name: "Target",
        type: "pure",
        createIO: ({ io }) => io.dataOutput({ id: "out", type: types.list(types.int) }),
        run: ({ ctx, io }) => ctx.setOutput(io, cells.target),
      })
      .createSchema({
        // The first node of the loop body: takes the scope's element and goes on.
        name: "Body",
        type: "base",
        createIO: ({ io }) => ({
          scope: io.scopeInput({ id: "scope" }),
          element: io.dataOutput({ id: "element", type: types.int }),
          out: io.execOutput({ id: "out" }),
        }),
        run: ({ ctx, io }) => {
          ctx.setOutput(io.element, ctx.getInput(io.scope)!.element as number);
          return ctx.exec(io.out);
        },
      }),
  );
  const graph = core.project.createGraph();
  const place = (pkg: string, name: string): Node => graph.createNode({ schema: core.schema(pkg, name)!, position: { x: 0, y: 0 } });
  const connect = (from: Node, out: string, to: Node, input: string) => {
    if (!graph.connectPins(from.output(out)!, to.input(input)!)) throw new Error(`cannot link ${out} to ${input}`);
  };
  const loop = place("Logic", "For Each");
  const body = place("Bench", "Body");
  const push = place("List", "Push List Value");
  connect(place("Bench", "Items"), "out", loop, "array");
  connect(loop, "body", body, "scope");
  connect(body, "out", push, "exec");
  connect(place("Bench", "Target"), "out", push, "list");
  connect(body, "element", push, "value");
  void bench;

  return async (count: number): Promise<number> => {
    cells.items = Array.from({ length: count }, (_, i) => i);
    cells.target = [];
    (globalThis as { gc?: () => void }).gc?.();
    const started = performance.now();
    await new ExecutionContext(loop).execNode(loop);
    const elapsed = performance.now() - started;
    if (cells.target.length !== count) throw new Error(`pushed ${cells.target.length} of ${count}`);
    return elapsed;
  };
}

const runLoop = createLoop();
await runLoop(N); // warm-up
const single: number[] = [];
const double: number[] = [];
for (let round = 0; round < ROUNDS; round++) {
  single.push(await runLoop(N));
  double.push(await runLoop(2 * N));
}
const fmt = (value: number, digits = 2) => value.toFixed(digits);
console.log(`For Each with a body that pushes into a list (${ROUNDS} rounds, medians):`);
console.log(`  N = ${N}: ${fmt(median(single), 1)} ms`);
console.log(`  2N = ${2 * N}: ${fmt(median(double), 1)} ms`);
console.log(`  time(2N) / time(N) = ${fmt(median(double) / median(single))} (goal: at most 2.2)`);
