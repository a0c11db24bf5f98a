// Writes a project (one graph unless its nodes name others) in the project file's shape and
// starts the running app's page over it as the stored "project", so a test can run a graph
// without building it in the editor.
import type { RunningApp } from "./app";
import { until } from "./until";

export interface NodeSpec {
  id: number;
  package: string;
  schema: string;
  defaultValues?: Record<string, unknown>;
  properties?: Record<string, unknown>;
  /** Where the node sits; by default nodes stand in a row 250 apart. */
  position?: [x: number, y: number];
  /** The graph (0, 1, ...) the node is in; graph 0 by default. A link lives in its nodes' graph. */
  graph?: number;
}

/** An output pin to an input pin: [node, output id, node, input id]. */
export type Link = [from: number, output: string, to: number, input: string];

/**
 * A resource item: chosen from a package's sources (a MIDI port by name, say) by `sourceId`,
 * or, for a resource type without sources (a Twitch channel name), holding its `value`.
 */
export type ResourceSpec = { pkg: string; type: string; id: number; name: string } & ({ sourceId: string } | { value: string });

export function projectText(name: string, nodes: NodeSpec[], links: Link[], resources: ResourceSpec[] = []): string {
  const graphOf = new Map(nodes.map((node) => [node.id, node.graph ?? 0]));
  const graphCount = Math.max(0, ...graphOf.values()) + 1;
  const graphs = Array.from({ length: graphCount }, (_, graph) => {
    const inGraph = nodes.filter((node) => (node.graph ?? 0) === graph);
    const written = Object.fromEntries(
      inGraph.map((node, index) => [
        String(node.id),
        {
          id: node.id,
          name: node.schema,
          position: node.position ?? [index * 250, 0],
          schema: { package: node.package, id: node.schema },
          defaultValues: node.defaultValues ?? {},
          properties: node.properties ?? {},
          foldPins: false,
        },
      ]),
    );
    return {
      id: graph,
      name: `Graph ${graph}`,
      nodeIdCounter: Math.max(0, ...inGraph.map((n) => n.id)) + 1,
      nodes: written,
      commentBoxes: [],
      variables: [],
      connections: links
        .filter(([from]) => graphOf.get(from) === graph)
        .map(([from, output, to, input]) => ({ from: { node: from, output }, to: { node: to, input } })),
    };
  });
  const ids = [...nodes.map((n) => n.id), ...resources.map((r) => r.id)];
  return JSON.stringify({
    name,
    graphIdCounter: graphCount,
    graphs,
    customEventIdCounter: 0,
    customEvents: [],
    customTypeIdCounter: 0,
    customStructs: [],
    counter: Math.max(0, ...ids) + 1,
    resources: resources.map((r) => ({
      type: { pkg: r.pkg, name: r.type },
      entry: { items: [{ id: r.id, name: r.name, ...("value" in r ? { value: r.value } : { sourceId: r.sourceId }) }], default: r.id },
    })),
    variables: [],
  });
}

/**
 * Reloads the page over storage holding only the given items, and returns once the new page's
 * editor is shown. The running editor stores its own project as its page goes away, so the items
 * are written after that, by a page-hide listener added once the editor (and its listener) is there.
 */
export async function reloadOverStorage(app: RunningApp, items: Record<string, string>): Promise<void> {
  await until(
    () => app.session.execute<boolean>("return document.querySelector('[data-testid=editor]') !== null"),
    (shown) => shown,
    "the running page's editor",
    20_000,
  );
  await app.session.execute(
    `const items = arguments[0];
     window.addEventListener("pagehide", () => {
       localStorage.clear();
       for (const [k, v] of Object.entries(items)) localStorage.setItem(k, v);
     });
     window.__oldPage = true;
     location.reload();`,
    items,
  );
  await newPageEditor(app);
}

/** Waits for the editor of the page that replaced the one a reload marked as `__oldPage`. */
export async function newPageEditor(app: RunningApp): Promise<void> {
  await until(
    () =>
      app.session.execute<boolean>(
        "return !window.__oldPage && document.readyState === 'complete' && document.querySelector('[data-testid=editor]') !== null",
      ),
    (shown) => shown,
    "the new page's editor",
    30_000,
  );
}

/**
 * Reloads the page over storage that holds only this project (and the other items given);
 * returns once it is loaded.
 */
export async function startWithProject(app: RunningApp, name: string, text: string, items: Record<string, string> = {}): Promise<void> {
  await reloadOverStorage(app, { ...items, project: text });
  await until(
    () => app.session.execute<string | null>("return document.querySelector('[data-testid=project-name]')?.textContent ?? null"),
    (shown) => shown === name,
    `the page to load the project ${name}`,
    20_000,
  );
}

/** Storage that opens the Print Output section of the editor's project panel at start. */
export const printOutputOpen = { "sidebar-Project": JSON.stringify(["Graphs", "Print Output"]) };

/** The texts in the editor's Print Output panel, newest first. */
export function printedTexts(app: RunningApp): Promise<string[]> {
  return app.session.execute<string[]>("return [...document.querySelectorAll('[data-print-entry] .truncate')].map((e) => e.textContent)");
}
