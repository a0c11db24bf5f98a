// The shell's native dialogs.
import { invokeModule } from "./invoke";

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface OpenDialogOptions {
  title?: string;
  filters?: DialogFilter[];
  defaultPath?: string;
  multiple?: boolean;
  directory?: boolean;
}

export interface SaveDialogOptions {
  title?: string;
  filters?: DialogFilter[];
  defaultPath?: string;
}

export interface AskOptions {
  title?: string;
  type?: "info" | "warning" | "error";
}

/** A path, a list of paths (multiple) or null when the user cancels. */
export function open(options: OpenDialogOptions = {}): Promise<string | string[] | null> {
  return invokeModule("Dialog", { cmd: "openDialog", options });
}

/** The chosen path, or null when the user cancels. */
export function save(options: SaveDialogOptions = {}): Promise<string | null> {
  return invokeModule("Dialog", { cmd: "saveDialog", options });
}

/** True when the user answers "Yes". */
export function ask(message: string, options: AskOptions | string = {}): Promise<boolean> {
  const opts = typeof options === "string" ? { title: options } : options;
  return invokeModule("Dialog", {
    cmd: "askDialog",
    message,
    title: opts.title,
    type: opts.type,
    buttonLabels: ["Yes", "No"],
  });
}
