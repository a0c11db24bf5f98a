import { afterEach, describe, expect, it, vi } from "vitest";
import { createSignal } from "solid-js";
import { QueryClient, QueryClientProvider } from "@tanstack/solid-query";
import { connectTypes, defineEnum, disconnectTypes, types, Wildcard, type BaseType } from "@kestrolune/engine";
import { InputValueEditor, type EditableInput } from "../src/widgets/value-editor/InputValueEditor";
import { mount } from "./mount";

let view: ReturnType<typeof mount> | undefined;
afterEach(() => {
  view?.dispose();
  vi.useRealTimers();
});

const alignment = defineEnum("Alignment", (b) => [b.variant("Left", { by: types.int }), b.variant("Right")]);

/** A data input stand-in whose default is reactive, as the engine's pins are. */
function fakeInput(type: BaseType, initial: unknown, fetchSuggestions?: EditableInput["fetchSuggestions"]) {
  const [value, setValue] = createSignal<unknown>(initial);
  const writes: unknown[] = [];
  const input: EditableInput = {
    id: "in",
    type,
    get defaultValue() {
      return value();
    },
    setDefaultValue(v) {
      if (v === value()) return;
      writes.push(v);
      setValue(() => v);
    },
    fetchSuggestions,
    node: { id: 7, graph: { id: 3 } },
  };
  return { input, writes, value };
}

const twoFrames = () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));

function show(input: EditableInput, client = new QueryClient()) {
  view = mount(() => (
    <QueryClientProvider client={client}>
      <InputValueEditor input={input} />
    </QueryClientProvider>
  ));
  return view.container;
}

function describeEditor(root: HTMLElement): string {
  const input = root.querySelector("input");
  if (root.querySelector('[role="spinbutton"]')) return `int ${input!.value}`;
  if (input?.type === "checkbox") return `bool ${input.checked}`;
  if (root.querySelector('button[aria-haspopup="listbox"]')) return `enum ${root.textContent}`;
  if (input) return `text ${input.value}`;
  return "none";
}

describe("InputValueEditor", () => {
  const unresolvedWildcard = () => {
    const w = new Wildcard("T");
    return { type: types.wildcard(w) };
  };

  it.each([
    { name: "bool", type: () => types.bool, initial: true, shown: "bool true" },
    { name: "string", type: () => types.string, initial: "hi", shown: "text hi" },
    { name: "int holding 0", type: () => types.int, initial: 0, shown: "int 0" },
    { name: "int holding 12", type: () => types.int, initial: 12, shown: "int 12" },
    { name: "float", type: () => types.float, initial: 2.5, shown: "text 2.5" },
    { name: "primitive with a null default", type: () => types.int, initial: null, shown: "none" },
    { name: "enum", type: () => types.enum(alignment), initial: { variant: "Right" }, shown: "enum Right" },
    { name: "list", type: () => types.list(types.int), initial: null, shown: "none" },
    { name: "unresolved wildcard", type: () => unresolvedWildcard().type, initial: null, shown: "none" },
  ])("$name -> $shown", ({ type, initial, shown }) => {
    const { input, writes } = fakeInput(type(), initial);
    expect(describeEditor(show(input))).toBe(shown);
    // Numeric fields report their start, which equals the default, so nothing is written.
    expect(writes).toEqual([]);
  });

  it("resets an enum default whose variant no longer exists to the first variant's default", () => {
    const { input, writes } = fakeInput(types.enum(alignment), { variant: "Gone" });
    const root = show(input);
    expect(writes).toEqual([{ variant: "Left", data: { by: 0 } }]);
    expect(describeEditor(root)).toBe("enum Left");
  });

  it("writes every edit as the new default without rebuilding the field", () => {
    const { input, writes } = fakeInput(types.int, 4);
    const root = show(input);
    const field = root.querySelector("input")!;
    (root.querySelectorAll("button")[0] as HTMLButtonElement).click();
    return Promise.resolve().then(() => {
      expect(writes).toEqual([5]);
      expect(root.querySelector("input")).toBe(field);
    });
  });

  it("asks for suggestions once per key after the field is drawn, treats a failure as none, and is not refetched on a new mount", async () => {
    const client = new QueryClient();
    const fetch = vi.fn(async () => ["one", "two"] as const);
    show(fakeInput(types.string, "", fetch).input, client);
    await vi.waitFor(() => expect(client.getQueryData(["inputSuggesions", { graph: 3, node: 7, input: "in" }])).toEqual(["one", "two"]));
    expect(fetch).toHaveBeenCalledTimes(1);
    view!.dispose();
    // A new mount of the same key asks for nothing; the field's list shows what the first fetch got.
    const field = show(fakeInput(types.string, "", fetch).input, client).querySelector("input")!;
    await twoFrames();
    expect(fetch).toHaveBeenCalledTimes(1);
    field.focus();
    await vi.waitFor(() => expect([...document.querySelectorAll('[role="option"]')].map((o) => o.textContent)).toEqual(["one", "two"]));
    view!.dispose();

    const failing = fakeInput(types.string, "", async () => {
      throw new Error("offline");
    });
    const other = new QueryClient();
    show(
      {
        ...failing.input,
        id: "other",
        get defaultValue() {
          return "";
        },
      },
      other,
    );
    await vi.waitFor(() => expect(other.getQueryData(["inputSuggesions", { graph: 3, node: 7, input: "other" }])).toEqual([]));
  });

  it("shows the editor of the type a wildcard resolves to, and none once it is unresolved again", () => {
    const { type } = unresolvedWildcard();
    const { input } = fakeInput(type, true);
    const root = show(input);
    expect(describeEditor(root)).toBe("none");
    connectTypes(type, types.bool);
    expect(describeEditor(root)).toBe("bool true");
    disconnectTypes(type, types.bool);
    expect(describeEditor(root)).toBe("none");
  });
});
