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
