import { createResourceType, Package, types, type Core } from "@kestrolune/engine";

/** A few nodes covering the pin and property kinds, for driving the editor without the real packages. */
export function samplePackage(core: Core): Package {
  const pkg = new Package({ name: "Sample" });
  const account = pkg.registerResourceType(createResourceType({ name: "Sample Account", type: types.string }));
  pkg.createStruct("Sample Point", (b) => ({ x: b.field("X", types.int), y: b.field("Y", types.int) }));
  return pkg
    .createSchema({
      name: "Number Source",
      type: "pure",
      createIO: ({ io }) => ({ value: io.dataOutput({ id: "value", name: "Value", type: types.int }) }),
      run: ({ io }) => void io,
    })
    .createSchema({
      name: "Print Number",
      type: "exec",
      createIO: ({ io }) => ({ value: io.dataInput({ id: "value", name: "Value", type: types.int }) }),
      run: () => undefined,
    })
    .createSchema({
      name: "Print Text",
      type: "exec",
      createIO: ({ io }) => ({ text: io.dataInput({ id: "text", name: "Text", type: types.string }) }),
      run: ({ ctx, io }) => core.print(ctx.getInput(io.text)),
    })
    .createSchema({
      name: "Start",
      type: "base",
      createIO: ({ io }) => ({ exec: io.execOutput({ id: "exec" }) }),
      run: () => undefined,
    })
    .createSchema({
      name: "Use Account",
      type: "exec",
      properties: {
        account: { name: "Account", resource: account },
        label: { name: "Label", type: types.string },
        mode: {
          name: "Mode",
          source: () => [
            { id: "fast", display: "Fast" },
            { id: "slow", display: "Slow" },
          ],
        },
      },
      createIO: () => undefined,
      run: () => undefined,
    })
    .createEventSchema({
      name: "Sample Event",
      event: "fire",
      createIO: ({ io }) => ({
        exec: io.execOutput({ id: "exec" }),
        text: io.dataOutput({ id: "text", name: "Text", type: types.string }),
      }),
      run: ({ ctx, io, data }) => {
        ctx.setOutput(io.text, String(data));
        return ctx.exec(io.exec);
      },
    });
}

/** `count` more node types in packages of 30, for menu benchmarks; every fourth takes an Int. */
export function generatedPackages(count: number): ((core: Core) => Package)[] {
  const factories: ((core: Core) => Package)[] = [];
  for (let start = 0; start < count; start += 30) {
    factories.push(() => {
      const pkg = new Package({ name: `Generated ${String(start / 30).padStart(2, "0")}` });
      for (let i = start; i < Math.min(count, start + 30); i++) {
        const takesInt = i % 4 === 0;
        pkg.createSchema({
          name: `Generated Node ${i}`,
          type: takesInt ? "exec" : "pure",
          createIO: ({ io }) => {
            if (takesInt) io.dataInput({ id: "value", name: "Value", type: types.int });
            else io.dataOutput({ id: "text", name: "Text", type: types.string });
          },
          run: () => undefined,
        });
      }
      return pkg;
    });
  }
  return factories;
}
