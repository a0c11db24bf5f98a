import { afterEach, describe, expect, it } from "vitest";
import { AsyncButton } from "../src/kit/AsyncButton";
import { buttonClass, UiButton } from "../src/kit/UiButton";
import { mount } from "./mount";

let view: ReturnType<typeof mount> | undefined;
afterEach(() => view?.dispose());

function deferred() {
  let resolve!: () => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<void>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

const flush = () => new Promise((r) => setTimeout(r, 0));

describe("UiButton", () => {
  it("is the default variant at size sm without properties, and the caller's class wins", () => {
    view = mount(() => (
      <>
        <UiButton>plain</UiButton>
        <UiButton class="px-8 bg-destructive">custom</UiButton>
      </>
    ));
    const [plain, custom] = view.container.querySelectorAll("button");
    expect(plain!.className).toBe(buttonClass("default", "sm"));
    expect(plain!.className).toContain("h-8");
    expect(plain!.className).toContain("bg-primary");
    expect(custom!.className).toContain("px-8");
    expect(custom!.className).not.toContain("px-3");
    expect(custom!.className).not.toContain("bg-primary ");
    expect(custom!.className).toContain("bg-destructive");
  });
});

describe("AsyncButton", () => {
  it.each(["resolves", "rejects"] as const)("is busy until the promise %s, then enabled again", async (outcome) => {
    const d = deferred();
    view = mount(() => (
      <AsyncButton onClick={() => d.promise} loadingChildren="Saving">
        Save
      </AsyncButton>
    ));
    const button = view.container.querySelector("button")!;
    button.click();
    expect(button.disabled).toBe(true);
    expect(button.textContent).toBe("Saving");
    if (outcome === "resolves") d.resolve();
    else d.reject(new Error("refused"));
    await flush();
    expect(button.disabled).toBe(false);
    expect(button.textContent).toBe("Save");
  });

  it("shows its children while busy when no loading children are given", async () => {
    const d = deferred();
    view = mount(() => <AsyncButton onClick={() => d.promise}>Go</AsyncButton>);
    const button = view.container.querySelector("button")!;
    button.click();
    expect(button.disabled).toBe(true);
    expect(button.textContent).toBe("Go");
    d.resolve();
    await flush();
  });

  it("stays enabled for a handler that returns no promise, and follows its own disabled property", () => {
    let clicks = 0;
    view = mount(() => (
      <>
        <AsyncButton onClick={() => void clicks++}>Sync</AsyncButton>
        <AsyncButton disabled onClick={() => Promise.resolve()}>
          Off
        </AsyncButton>
      </>
    ));
    const [sync, off] = view.container.querySelectorAll("button");
    sync!.click();
    expect(clicks).toBe(1);
    expect(sync!.disabled).toBe(false);
    expect(off!.disabled).toBe(true);
  });
});
