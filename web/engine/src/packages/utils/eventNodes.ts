import type { Package } from "../../package/package";

export function addEventNodes(pkg: Package): void {
  pkg.createEventSchema({
    name: "Kestrolune Started",
    event: "KLLoaded",
    createIO: ({ io }) => io.execOutput({ id: "exec" }),
    run: ({ ctx, io }) => ctx.exec(io),
  });
}
