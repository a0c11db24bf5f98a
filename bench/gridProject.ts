// A generated project for the editor benchmarks: one graph of nodes on a grid, alternating a
// "Print" (exec pins and a text field) and a pure "String To Uppercase" that feeds the next Print.

export const GRID_COLUMNS = 40;
export const GRID_STEP = { x: 320, y: 160 };

export interface GridProject {
  text: string;
  /** [id, x, y] of every node. */
  nodes: [number, number, number][];
  /** [output node, input node] of every link. */
  links: [number, number][];
}

export function gridProject(count: number): GridProject {
  const nodes: GridProject["nodes"] = [];
  const written: Record<string, unknown> = {};
  for (let id = 0; id < count; id++) {
    const x = (id % GRID_COLUMNS) * GRID_STEP.x;
    const y = Math.floor(id / GRID_COLUMNS) * GRID_STEP.y;
    nodes.push([id, x, y]);
    const print = id % 2 === 0;
    written[String(id)] = {
      id,
      name: print ? "Print" : "String To Uppercase",
      position: [x, y],
      schema: { package: "Utils", id: print ? "Print" : "String To Uppercase" },
      defaultValues: {},
      properties: {},
      foldPins: false,
    };
  }
  const links: GridProject["links"] = [];
  const connections: unknown[] = [];
  const sameRow = (a: number, b: number) => Math.floor(a / GRID_COLUMNS) === Math.floor(b / GRID_COLUMNS);
  for (let id = 0; id + 2 < count; id += 2) {
    if (!sameRow(id, id + 2)) continue;
    links.push([id, id + 2], [id + 1, id + 2]);
    connections.push({ from: { node: id, output: "exec" }, to: { node: id + 2, input: "exec" } });
    connections.push({ from: { node: id + 1, output: "output" }, to: { node: id + 2, input: "input" } });
  }
  const text = JSON.stringify({
    name: `Grid ${count}`,
    graphIdCounter: 1,
    graphs: [{ id: 0, name: "Graph 0", nodeIdCounter: count, nodes: written, commentBoxes: [], variables: [], connections }],
    customEventIdCounter: 0,
    customEvents: [],
    customTypeIdCounter: 0,
    customStructs: [],
    counter: 0,
    resources: [],
    variables: [],
  });
  return { text, nodes, links };
}
