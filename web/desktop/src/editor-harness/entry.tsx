import { render } from "solid-js/web";
import { Core, loadProjectText, projectKey, readText } from "@kestrolune/engine";
import "../styles.css";
import { Editor } from "../editor/Editor";
import { pinSummaries } from "../editor/menu/pinSummary";
import { Toaster } from "solid-toast";
import { generatedPackages, samplePackage } from "./samplePackage";
import { seedProject } from "./seed";

// The editor alone in a plain browser, with no host: the page's own storage holds the project.
async function start(): Promise<void> {
  const core = new Core();
  core.registerPackage(samplePackage);
  const params = new URLSearchParams(location.search);
  for (const factory of generatedPackages(Number(params.get("types") ?? 0))) core.registerPackage(factory);
  const savedProject = readText(projectKey);
  if (savedProject !== null && !params.has("fresh")) await loadProjectText(core, savedProject);
  else seedProject(core, Number(params.get("nodes") ?? 0));
  const root = document.getElementById("root");
  if (root) {
    render(
      () => (
        <>
          <Editor core={core} environment={params.get("environment") === "custom" ? "custom" : "browser"} />
          <Toaster position="bottom-right" />
        </>
      ),
      root,
    );
  }
  // Lets page tests start a run: every "Sample Event" node fires with the text.
  (window as unknown as { fireSample: (text: string) => void }).fireSample = (text) =>
    core.packages.find((pkg) => pkg.name === "Sample")?.emitEvent({ name: "fire", data: text });
  // What the page tests read back: every node's position and every link of every graph.
  (window as unknown as { editorSummary: () => unknown }).editorSummary = () =>
    [...core.project.graphs.values()].map((graph) => ({
      name: graph.name,
      nodes: [...graph.nodes.values()].map((node) => ({ id: node.id, name: node.state.name, ...node.state.position })),
      links: [...graph.connections.entries()].map(([output, inputs]) => [output, [...inputs]]),
      boxes: [...graph.commentBoxes.values()].map((box) => ({ id: box.id, text: box.text, ...box.position })),
    }));
  // How many node types the node menu has built to learn their pins (benchmarks read it).
  (window as unknown as { menuProbes: () => number }).menuProbes = () => pinSummaries.probes;
}

void start();
