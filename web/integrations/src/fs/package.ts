// The "FS" package: the names of a folder's files or subfolders, listed by the host.
import { Package, types } from "@kestrolune/engine";
import type { Entry } from "@kestrolune/bridge";
import { namesOfKind, type EntryKind } from "./entries";

export interface FsHost {
  /** The entries of one folder, in the order the system lists them; fails when it cannot be listed. */
  list(path: string): Promise<Entry[]>;
}

const listNodes: { name: string; kind: EntryKind; output: { id: string; name: string } }[] = [
  { name: "List Files", kind: "File", output: { id: "files", name: "Files" } },
  { name: "List Folders", kind: "Dir", output: { id: "folders", name: "Folders" } },
];

export function createFsPackage(host: FsHost): Package {
  const pkg = new Package({ name: "FS" });
  for (const node of listNodes) {
    pkg.createSchema({
      name: node.name,
      type: "exec",
      createIO: ({ io }) => ({
        path: io.dataInput({ id: "path", name: "Folder Path", type: types.string }),
        out: io.dataOutput({ ...node.output, type: types.list(types.string) }),
      }),
      run: async ({ ctx, io }) => {
        const entries = await host.list(ctx.getInput(io.path));
        ctx.setOutput(io.out, namesOfKind(entries, node.kind));
      },
    });
  }
  return pkg;
}
