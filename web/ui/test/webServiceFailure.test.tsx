import { afterEach, describe, expect, it } from "vitest";
import { WebServiceUnreachable } from "@kestrolune/engine";
import { WebServiceFailure } from "../src";
import { mount } from "./mount";

let view: ReturnType<typeof mount> | undefined;
afterEach(() => view?.dispose());

describe("a failed web service request", () => {
  it("without a reply says in plain words which service cannot be reached, and keeps the transport's text under Details", () => {
    const detail = "error sending request for url (https://svc.test/api/credentials): Could not resolve host: svc.test";
    view = mount(() => <WebServiceFailure error={new WebServiceUnreachable("https://svc.test", detail)} />);
    const notice = view.container.querySelector("[role=alert]")!;
    const details = notice.querySelector("details")!;
    expect(details.open).toBe(false);
    expect(details.querySelector("summary")!.textContent).toBe("Details");
    expect(details.textContent).toContain(detail);
    // The plain words stand outside the closed disclosure.
    const inFront = notice.textContent!.replace(details.textContent!, "");
    expect(inFront).toContain("The application's web service at https://svc.test cannot be reached.");
    expect(inFront).toContain("Twitch and Discord accounts come from it");
    expect(inFront).not.toContain("Could not resolve host");
  });

  it.each<[string, unknown, string]>([
    ["a refusal", new Error("Failed to get credentials"), "Failed to get credentials"],
    ["a thrown text", "broken", "broken"],
  ])("with %s shows the error's own text", (_, error, text) => {
    view = mount(() => <WebServiceFailure error={error} />);
    expect(view.container.textContent).toBe(text);
    expect(view.container.querySelector("details")).toBeNull();
  });

  it("shows nothing before anything failed", () => {
    view = mount(() => <WebServiceFailure error={undefined} />);
    expect(view.container.textContent).toBe("");
  });
});
