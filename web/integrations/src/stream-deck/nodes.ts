import { types, type Package } from "@kestrolune/engine";
import type { StreamDeckContext } from "./context";
import type { KeyPayload } from "./message";

export function registerStreamDeckNodes(pkg: Package<StreamDeckContext>): void {
  for (const [name, event] of [
    ["Stream Deck Key Down", "keyDown"],
    ["Stream Deck Key Up", "keyUp"],
  ] as const) {
    pkg.createEventSchema({
      name,
      event,
      createIO: ({ io }) => ({
        exec: io.execOutput({ id: "exec", name: "" }),
        id: io.dataOutput({ id: "id", name: "Key ID", type: types.string }),
      }),
      run: ({ ctx, io, data }) => {
        ctx.setOutput(io.id, (data as KeyPayload).settings.id);
        return ctx.exec(io.exec);
      },
    });
  }
}
