import { Package, types, type Core } from "@kestrolune/engine";

/** A few nodes covering the pin kinds, for driving the editor without the real packages. */
export function samplePackage(_core: Core): Package {
  return new Package({ name: "Sample" })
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
      run: () => undefined,
    })
    .createSchema({
      name: "Start",
      type: "base",
      createIO: ({ io }) => ({ exec: io.execOutput({ id: "exec" }) }),
      run: () => undefined,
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
