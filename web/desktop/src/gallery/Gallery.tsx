import { createSignal, For, type JSX } from "solid-js";
import {
  AsyncButton,
  Dialog,
  DialogContent,
  DialogDescription,
  DialogTitle,
  DialogTrigger,
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuSeparator,
  DropdownMenuTrigger,
  FormInput,
  buttonClass,
  buttonSizes,
  buttonVariants,
  UiButton,
  type ButtonSize,
  type ButtonVariant,
  Checkbox,
  DecimalField,
  EnumSelect,
  InlineEditableLabel,
  IntegerField,
  SearchField,
  Select,
  SuggestionsTextField,
} from "@kestrolune/ui";
import { PanelSamples } from "./PanelSamples";
import { EngineSamples } from "./EngineSamples";
import { TwitchPanelSample } from "./TwitchPanelSample";

const variants = Object.keys(buttonVariants) as ButtonVariant[];
const sizes = Object.keys(buttonSizes) as ButtonSize[];

function Section(props: { title: string; children: JSX.Element }) {
  return (
    <section class="flex flex-col gap-2 rounded-lg border p-4" data-section={props.title}>
      <h2 class="text-sm font-semibold text-muted-foreground">{props.title}</h2>
      {props.children}
    </section>
  );
}

function Row(props: { label: string; children: JSX.Element }) {
  return (
    <div class="flex items-center gap-3">
      <span class="w-36 shrink-0 text-xs text-muted-foreground">{props.label}</span>
      {props.children}
    </div>
  );
}

const fruits = [
  { id: 1, name: "Apple" },
  { id: 2, name: "Banana" },
  { id: 3, name: "Cherry" },
];

const alignment = { variants: [{ name: "Left" }, { name: "Center" }, { name: "Right" }] };

export function Gallery() {
  const [checked, setChecked] = createSignal(true);
  const [text, setText] = createSignal("ab");
  const [integer, setInteger] = createSignal(0);
  const [decimal, setDecimal] = createSignal(0);
  const [fruit, setFruit] = createSignal(fruits[1]);
  const [variant, setVariant] = createSignal("Center");
  const [label, setLabel] = createSignal("Graph 1");
  const [search, setSearch] = createSignal("");

  return (
    <main class="flex min-h-screen flex-col gap-4 bg-background p-6 text-foreground" data-testid="gallery">
      <h1 class="text-xl font-semibold">Widgets</h1>

      <Section title="Buttons">
        <div class="grid grid-cols-[auto_repeat(4,auto)] items-center justify-start gap-x-4 gap-y-2">
          <span />
          <For each={sizes}>{(size) => <span class="text-xs text-muted-foreground">{size}</span>}</For>
          <For each={variants}>
            {(variant) => (
              <>
                <span class="text-xs text-muted-foreground">{variant}</span>
                <For each={sizes}>
                  {(size) => (
                    <UiButton variant={variant} size={size} data-variant={variant} data-size={size}>
                      {size === "icon" ? "★" : variant}
                    </UiButton>
                  )}
                </For>
              </>
            )}
          </For>
          <span class="text-xs text-muted-foreground">disabled</span>
          <UiButton disabled>default</UiButton>
          <UiButton variant="outline" disabled>
            outline
          </UiButton>
        </div>
        <Row label="AsyncButton">
          <AsyncButton onClick={() => new Promise((r) => setTimeout(r, 1500))} loadingChildren="Saving…">
            Save
          </AsyncButton>
          <AsyncButton variant="outline" onClick={() => Promise.reject(new Error("refused"))}>
            Fails
          </AsyncButton>
        </Row>
      </Section>

      <Section title="Form and overlays">
        <Row label="FormInput">
          <FormInput placeholder="Bot token" class="max-w-xs" />
          <FormInput placeholder="Disabled" disabled class="max-w-xs" />
        </Row>
        <Row label="Dialog">
          <Dialog>
            <DialogTrigger class={buttonClass("outline")} data-testid="dialog-trigger">
              Open dialog
            </DialogTrigger>
            <DialogContent>
              <DialogTitle>Connections</DialogTitle>
              <DialogDescription>Settings of the connected services.</DialogDescription>
              <FormInput placeholder="Port" />
            </DialogContent>
          </Dialog>
        </Row>
        <Row label="Drop-down menu">
          <DropdownMenu>
            <DropdownMenuTrigger class={buttonClass("secondary")} data-testid="menu-trigger">
              Account
            </DropdownMenuTrigger>
            <DropdownMenuContent>
              <DropdownMenuItem>Credentials</DropdownMenuItem>
              <DropdownMenuItem disabled>Disabled item</DropdownMenuItem>
              <DropdownMenuSeparator />
              <DropdownMenuItem>Log out</DropdownMenuItem>
            </DropdownMenuContent>
          </DropdownMenu>
        </Row>
      </Section>

      <Section title="Settings panel parts">
        <PanelSamples />
      </Section>

      <Section title="A package's panel without the web service">
        <TwitchPanelSample />
      </Section>

      <Section title="Value widgets">
        <Row label="Checkbox">
          <Checkbox value={checked()} onChange={setChecked} />
          <span class="text-xs">{String(checked())}</span>
        </Row>
        <Row label="Text with suggestions">
          <div data-testid="suggestions">
            <SuggestionsTextField
              class="w-16"
              value={text()}
              onChange={setText}
              suggestionsQuery={() => ({ data: ["abc", "abacus", "xyz"], refetch: () => {} })}
            />
          </div>
        </Row>
        <Row label="Integer">
          <IntegerField class="w-16" initialValue={3} onChange={setInteger} />
          <span class="text-xs">{integer()}</span>
        </Row>
        <Row label="Decimal">
          <DecimalField class="w-16" initialValue={1.5} onChange={setDecimal} />
          <span class="text-xs">{decimal()}</span>
        </Row>
        <Row label="Select">
          <Select
            class="w-32"
            options={fruits}
            optionValue="id"
            optionTextValue="name"
            getLabel={(f) => f.name}
            value={fruit()}
            onChange={setFruit}
          />
          <Select
            class="w-32"
            options={fruits}
            optionValue="id"
            optionTextValue="name"
            getLabel={(f) => f.name}
            value={undefined}
            onChange={() => {}}
          />
        </Row>
        <Row label="Enum select">
          <EnumSelect class="w-20" enum={alignment} value={variant()} onChange={(v) => setVariant(v.name)} />
        </Row>
        <Row label="Inline-editable label">
          <InlineEditableLabel value={label()} onChange={setLabel} class="text-sm">
            <span class="text-xs text-muted-foreground">(double-click)</span>
          </InlineEditableLabel>
        </Row>
        <Row label="Search">
          <SearchField class="max-w-xs" value={search()} onInput={(e) => setSearch(e.currentTarget.value)} />
        </Row>
      </Section>

      <Section title="Types and input values">
        <EngineSamples />
      </Section>
    </main>
  );
}
