import { createSignal, For } from "solid-js";
import { QueryClient, QueryClientProvider } from "@tanstack/solid-query";
import { defineEnum, defineStruct, types, type BaseType } from "@kestrolune/engine";
import { TypeEditor, TypeCatalogProvider, type TypeCatalog, InputValueEditor, type EditableInput } from "@kestrolune/ui";

const viewer = defineStruct("Viewer", (b) => ({ name: b.field("Name", types.string) }));
const scene = defineStruct("Scene", (b) => ({ name: b.field("Name", types.string) }));
const alignment = defineEnum("Alignment", (b) => [b.variant("Left"), b.variant("Center"), b.variant("Right")]);

const catalog: TypeCatalog = {
  customStructs: () => [viewer],
  packages: () => [{ name: "OBS", structs: [scene], enums: [alignment] }],
};

function sampleInput(id: string, type: BaseType, initial: unknown, suggestions?: string[]): EditableInput {
  const [value, setValue] = createSignal<unknown>(initial);
  return {
    id,
    type,
    get defaultValue() {
      return value();
    },
    setDefaultValue: (v) => setValue(() => v),
    fetchSuggestions: suggestions && (async () => suggestions),
    node: { id: 1, graph: { id: 1 } },
  };
}

const inputs = [
  sampleInput("bool", types.bool, true),
  sampleInput("string", types.string, "hello", ["hello", "help", "world"]),
  sampleInput("int", types.int, 42),
  sampleInput("float", types.float, 0.5),
  sampleInput("enum", types.enum(alignment), { variant: "Removed" }),
];

/** Samples of the widgets that work on the engine's data types. */
export function EngineSamples() {
  const [type, setType] = createSignal<BaseType>(types.list(types.option(types.int)));
  const client = new QueryClient();
  return (
    <TypeCatalogProvider value={catalog}>
      <QueryClientProvider client={client}>
        <div class="flex items-center gap-3" data-testid="type-editor">
          <span class="w-36 shrink-0 text-xs text-muted-foreground">Type editor</span>
          <TypeEditor type={type()} onChange={setType} />
          <span class="font-mono text-xs text-muted-foreground">{type().toString()}</span>
        </div>
        <For each={inputs}>
          {(input) => (
            <div class="flex items-center gap-3" data-testid={`input-${input.id}`}>
              <span class="w-36 shrink-0 text-xs text-muted-foreground">Input: {input.type.toString()}</span>
              <InputValueEditor input={input} />
              <span class="font-mono text-xs text-muted-foreground">{JSON.stringify(input.defaultValue)}</span>
            </div>
          )}
        </For>
      </QueryClientProvider>
    </TypeCatalogProvider>
  );
}
