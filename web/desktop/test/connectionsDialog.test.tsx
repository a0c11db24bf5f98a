import { describe, expect, it } from "vitest";
import { Core } from "@kestrolune/engine";
import { ConnectionsDialog } from "../src/app/ConnectionsDialog";
import { mount } from "../../ui/test/mount";

describe("the Connections button", () => {
  it("is named Connections beside its plug icon, as the hints that send users there call it", () => {
    const view = mount(() => <ConnectionsDialog core={new Core()} />);
    const button = view.container.querySelector("button")!;
    expect(button.textContent).toBe("Connections");
    expect(button.querySelector("svg")).not.toBeNull();
    expect(button.getAttribute("title")).toBe("Connections");
    view.dispose();
  });
});
