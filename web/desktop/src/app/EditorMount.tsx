import type { Core } from "@kestrolune/engine";
import { Editor } from "../editor/Editor";

/** The graph editor over the application's core; its own save request keeps "project" current. */
export function EditorMount(props: { core: Core; environment: "custom"; replacedProject: boolean }) {
  return <Editor core={props.core} environment={props.environment} replacedProject={props.replacedProject} />;
}
