import { afterEach, describe, expect, it, vi } from "vitest";
import { createSignal } from "solid-js";
import { ConnectionStateLabel } from "../src/panel/ConnectionStateLabel";
import type { ConnectionState } from "../src/panel/connectionState";
import { ItemTable } from "../src/panel/ItemTable";
import { SubmitForm } from "../src/panel/SubmitForm";
import { Tooltip, TooltipContent, TooltipTrigger } from "../src/kit/Tooltip";
import { UiButton } from "../src/kit/UiButton";
import type { AfterSubmit } from "../src/panel/submitForm";
import { mount, typeInto } from "./mount";

let view: ReturnType<typeof mount> | undefined;
afterEach(() => view?.dispose());

const flush = () => new Promise((r) => setTimeout(r, 0));

function deferred() {
  let resolve!: () => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<void>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

function formParts() {
  const form = view!.container.querySelector("form")!;
  return {
    input: form.querySelector("input")!,
    button: form.querySelector("button")!,
    submit: () => form.dispatchEvent(new Event("submit", { bubbles: true, cancelable: true })),
  };
}

describe("SubmitForm", () => {
  it.each([
    ["empty", ""],
    ["keep", "ws://b"],
    ["reset", "ws://a"],
    [undefined, "ws://b"],
  ] as const)("after a submit with afterSubmit %s the field holds %j", (after: AfterSubmit | undefined, shown) => {
    const onSubmit = vi.fn();
    view = mount(() => <SubmitForm initialValue="ws://a" afterSubmit={after} submitLabel="Add" onSubmit={onSubmit} />);
    const { input, submit } = formParts();
    expect(input.value).toBe("ws://a");
    typeInto(input, "ws://b");
    submit();
    expect(onSubmit).toHaveBeenCalledWith("ws://b");
    expect(input.value).toBe(shown);
  });

  it.each(["resolves", "rejects"] as const)(
    "disables its field and button while the submit runs, then, when it %s, enables them",
    async (outcome) => {
      const d = deferred();
      const onSubmit = vi.fn(() => d.promise);
      view = mount(() => (
        <SubmitForm initialValue="ws://a" afterSubmit="reset" submitLabel="Connect" submittingLabel="Connecting..." onSubmit={onSubmit} />
      ));
      const { input, button, submit } = formParts();
      typeInto(input, "ws://b");
      submit();
      expect([input.disabled, button.disabled, button.textContent]).toEqual([true, true, "Connecting..."]);
      submit();
      expect(onSubmit).toHaveBeenCalledTimes(1);
      if (outcome === "resolves") d.resolve();
      else d.reject(new Error("refused"));
      await flush();
      expect([input.disabled, button.disabled, button.textContent]).toEqual([false, false, "Connect"]);
      // A failed submit keeps what was typed so it can be corrected.
      expect(input.value).toBe(outcome === "resolves" ? "ws://a" : "ws://b");
    },
  );

  it("is disabled and shows the submitting label while busy from outside", () => {
    const [starting, setStarting] = createSignal(true);
    const onSubmit = vi.fn();
    view = mount(() => (
      <SubmitForm
        type="number"
        initialValue={1880}
        submitting={starting()}
        submitLabel="Start Server"
        submittingLabel="Starting Server..."
        onSubmit={onSubmit}
      />
    ));
    const { input, button, submit } = formParts();
    expect([input.disabled, button.textContent]).toEqual([true, "Starting Server..."]);
    submit();
    expect(onSubmit).not.toHaveBeenCalled();
    setStarting(false);
    expect([input.disabled, button.textContent]).toEqual([false, "Start Server"]);
  });

  it("hands a number field's number over, and submits nothing while the field is empty", () => {
    const onSubmit = vi.fn();
    view = mount(() => <SubmitForm type="number" initialValue={1890} min={0} max={65535} submitLabel="Start Server" onSubmit={onSubmit} />);
    const { input, submit } = formParts();
    expect([input.type, input.min, input.max, input.value]).toEqual(["number", "0", "65535", "1890"]);
    submit();
    typeInto(input, "");
    submit();
    expect(onSubmit.mock.calls).toEqual([[1890]]);
  });
});

describe("ItemTable", () => {
  it("shows nothing while empty; otherwise a heading row and one row per item that follows the list", () => {
    const [urls, setUrls] = createSignal<string[]>([]);
    const [state, setState] = createSignal("Connecting");
    view = mount(() => (
      <ItemTable headings={["IP Address", "State", ""]} items={urls()}>
        {(url) => [url, <span>{state()}</span>, <button>Remove</button>]}
      </ItemTable>
    ));
    const rows = () => [...view!.container.querySelectorAll("tbody tr")].map((tr) => [...tr.children].map((td) => td.textContent));
    expect(view.container.querySelector("table")).toBeNull();

    setUrls(["ws://a", "ws://b"]);
    expect([...view.container.querySelectorAll("th")].map((th) => th.textContent)).toEqual(["IP Address", "State", ""]);
    expect(rows()).toEqual([
      ["ws://a", "Connecting", "Remove"],
      ["ws://b", "Connecting", "Remove"],
    ]);
    const first = view.container.querySelector("tbody tr");
    setState("Connected");
    setUrls(["ws://a"]);
    expect(rows()).toEqual([["ws://a", "Connected", "Remove"]]);
    // A row stays the same element while its item stays listed, so focus and input inside it survive.
    expect(view.container.querySelector("tbody tr")).toBe(first);
  });
});

describe("ConnectionStateLabel", () => {
  it.each([
    ["connected", undefined, "Connected"],
    ["connecting", undefined, "Connecting"],
    ["disconnected", undefined, "Disconnected"],
    ["disconnected", "Port 1890 is already in use", "Disconnected (Port 1890 is already in use)"],
    ["disconnected", "  ", "Disconnected"],
    ["connected", "stale reason", "Connected"],
  ] as const)("%s with reason %j reads %j", (state: ConnectionState, reason, text) => {
    view = mount(() => <ConnectionStateLabel state={state} reason={reason} />);
    const label = view.container.firstElementChild!;
    expect(label.textContent).toBe(text);
    expect(label.getAttribute("role")).toBe("status");
  });
});

describe("Tooltip", () => {
  it("shows its hint while the trigger has keyboard focus", async () => {
    // No close or skip delay: the hint's own timers must not outlive the test file's document.
    view = mount(() => (
      <Tooltip closeDelay={0} skipDelayDuration={0}>
        <TooltipTrigger as={UiButton}>Remove</TooltipTrigger>
        <TooltipContent>Stops the server</TooltipContent>
      </Tooltip>
    ));
    const trigger = view.container.querySelector("button")!;
    const hint = () => document.querySelector('[role="tooltip"]');
    expect(hint()).toBeNull();
    trigger.focus();
    await vi.waitFor(() => expect(hint()?.textContent).toBe("Stops the server"));
    expect(trigger.hasAttribute("data-expanded")).toBe(true);
    trigger.blur();
    // (The hint leaves the document after its closing animation, which the test DOM does not run.)
    await vi.waitFor(() => expect(hint()?.hasAttribute("data-closed")).toBe(true));
    await flush();
  });
});
