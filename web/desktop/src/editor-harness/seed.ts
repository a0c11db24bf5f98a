import type { Core } from "@kestrolune/engine";

/**
 * Fills a fresh project with two graphs: the first holds a small linked chain plus `extra` more
 * nodes, the second an event that prints and a node with properties.
 */
export function seedProject(core: Core, extra = 0): void {
  const project = core.project;
  const schema = (name: string) => core.schema("Sample", name)!;
  const main = project.createGraph({ name: "Main" });
  const second = project.createGraph({ name: "Second" });
  const start = main.createNode({ schema: schema("Start"), position: { x: 50, y: 50 } });
  const source = main.createNode({ schema: schema("Number Source"), position: { x: 50, y: 250 } });
  const printA = main.createNode({ schema: schema("Print Number"), position: { x: 400, y: 50 } });
  main.createNode({ schema: schema("Print Number"), position: { x: 400, y: 200 } });
  main.createNode({ schema: schema("Print Number"), position: { x: 400, y: 350 } });
  main.createNode({ schema: schema("Print Text"), position: { x: 700, y: 250 } });
  main.connectPins(start.output("exec")!, printA.input("exec")!);
  main.connectPins(source.output("value")!, printA.input("value")!);
  main.createCommentBox({ position: { x: 20, y: 10 }, size: { x: 320, y: 380 }, text: "Sources", tint: "#3B82F6" });
  // The second graph prints what a "fire" event carries, and holds a node with every property kind.
  const event = second.createNode({ schema: schema("Sample Event"), position: { x: 50, y: 50 } });
  const print = second.createNode({ schema: schema("Print Text"), position: { x: 350, y: 50 } });
  second.connectPins(event.output("exec")!, print.input("exec")!);
  second.connectPins(event.output("text")!, print.input("text")!);
  second.createNode({ schema: schema("Use Account"), position: { x: 50, y: 250 } });
  // Extra nodes in chained pairs on a grid, for size benchmarks.
  for (let i = 0; i < extra; i += 2) {
    const column = Math.floor(i / 40);
    const row = (i % 40) / 2;
    const x = 1000 + column * 500;
    const y = row * 150;
    const from = main.createNode({ schema: schema("Number Source"), position: { x, y } });
    const to = main.createNode({ schema: schema("Print Number"), position: { x: x + 220, y } });
    main.connectPins(from.output("value")!, to.input("value")!);
  }
}
