// The VTube Studio and Streamlabs settings panels over contexts whose state the tests set.
import { describe, expect, it, vi } from "vitest";
import { createSignal, Suspense, type Component } from "solid-js";
import { ReactiveMap } from "@solid-primitives/map";
import { None, Some, WebServiceUnreachable, type Core, type Option } from "@kestrolune/engine";
import VTubeStudioSettings from "../src/vtube-studio/Settings";
import StreamlabsSettings from "../src/streamlabs/Settings";
import type { VTubeStudioContext, VTubeStudioInstance } from "../src/vtube-studio";
import type { StreamlabsContext } from "../src/streamlabs";
import type { ApiClient } from "vtubestudio";
import type { SocketState } from "../src/streamlabs";
import { showPanel } from "./support/settingsPanel";

function show<P extends object>(Panel: Component<P>, props: P) {
  return showPanel(() => (
    <Suspense>
      <Panel {...props} />
    </Suspense>
  ));
}

function submit(input: HTMLInputElement, value?: string) {
  if (value !== undefined) {
    input.value = value;
    input.dispatchEvent(new Event("input", { bubbles: true }));
  }
  input.form!.requestSubmit();
}

describe("the VTube Studio panel", () => {
  it("lists instances with their state, connects, removes, and adds from the form", () => {
    const instances = new ReactiveMap<string, VTubeStudioInstance>();
    const ctx: VTubeStudioContext = { instances, addInstance: vi.fn(), removeInstance: vi.fn() };
    const panel = show(VTubeStudioSettings, ctx);
    expect(panel.container.querySelector("table")).toBeNull();
    const input = panel.container.querySelector("input")!;
    expect([input.placeholder, input.value, input.required]).toEqual(["URL", "ws://localhost:8001", true]);

    submit(input, "ws://10.0.0.2:8001");
    expect(ctx.addInstance).toHaveBeenLastCalledWith("ws://10.0.0.2:8001");
    expect(input.value).toBe("ws://localhost:8001");

    instances.set("ws://a", { type: "connected", ws: {} as ApiClient });
    instances.set("ws://b", { type: "disconnected", reason: "refused" });
    expect([...panel.container.querySelectorAll("th")].map((th) => th.textContent)).toEqual(["IP Address", "State", ""]);
    const rows = [...panel.container.querySelectorAll("tbody tr")].map((tr) => tr.textContent);
    expect(rows).toEqual(["ws://aConnectedRemove", "ws://bDisconnected (refused)ConnectRemove"]);

    panel.button("Connect")!.click();
    // "Connect" passes no token: the instance keeps its stored one.
    expect(ctx.addInstance).toHaveBeenLastCalledWith("ws://b");
    panel.button("Remove")!.click();
    expect(ctx.removeInstance).toHaveBeenCalledWith("ws://a");
  });
});

describe("the Streamlabs panel", () => {
  function context() {
    const [state, setState] = createSignal<SocketState>({ type: "disconnected" });
    const [userToken, setUserTokenSignal] = createSignal<Option<{ access_token: string }>>(None);
    const [user, setUser] = createSignal<{ display_name: string } | undefined>();
    const [signingIn, setSigningIn] = createSignal(false);
    const [signInFailure, setSignInFailure] = createSignal<WebServiceUnreachable>();
    const ctx: StreamlabsContext = {
      core: {} as Core,
      auth: {
        state,
        token: () => None,
        setToken: vi.fn(),
        userToken,
        setUserToken: vi.fn(),
        user,
        signingIn,
        signInFailure,
        signIn: vi.fn(async () => undefined),
        cancelSignIn: vi.fn(),
      },
    };
    return { ctx, setState, setUserTokenSignal, setUser, setSigningIn, setSignInFailure };
  }

  it("shows the form, Loading... or Disconnect by the socket's state, with the reason it ended", () => {
    const { ctx, setState } = context();
    const panel = show(StreamlabsSettings, ctx);
    const input = panel.container.querySelector("input")!;
    expect([input.type, input.placeholder, input.value]).toEqual(["password", "Socket API Key", ""]);
    submit(input, "secret");
    expect(ctx.auth.setToken).toHaveBeenCalledWith(Some("secret"));

    setState({ type: "connecting" });
    expect(panel.text()).toContain("Loading...");
    expect(panel.container.querySelector("input")).toBeNull();
    setState({ type: "connected" });
    panel.button("Disconnect")!.click();
    expect(ctx.auth.setToken).toHaveBeenLastCalledWith(None);
    setState({ type: "disconnected", reason: "Invalid token" });
    expect(panel.text()).toContain("Disconnected (Invalid token)");
    expect(panel.button("Submit")).toBeDefined();
  });

  it("offers Login, then Cancel while signing in, then the user and Log Out", () => {
    const { ctx, setUserTokenSignal, setUser, setSigningIn } = context();
    const panel = show(StreamlabsSettings, ctx);
    expect(panel.text()).toContain("Login may not work without approval of project maintainer");
    panel.button("Login")!.click();
    expect(ctx.auth.signIn).toHaveBeenCalled();

    setSigningIn(true);
    expect(panel.text()).toContain("Logging in...");
    panel.button("Cancel")!.click();
    expect(ctx.auth.cancelSignIn).toHaveBeenCalled();

    setSigningIn(false);
    setUserTokenSignal(Some({ access_token: "a" }));
    expect(panel.text()).toContain("Authenticating...");
    setUser({ display_name: "Sam" });
    expect(panel.text()).toContain("Logged in as Sam");
    panel.button("Log Out")!.click();
    expect(ctx.auth.setUserToken).toHaveBeenCalledWith(None);
  });

  it("after a sign-in that found no web service, says so under Login with the transport's text in Details", () => {
    const { ctx, setSigningIn, setSignInFailure } = context();
    const panel = show(StreamlabsSettings, ctx);
    setSigningIn(true);
    setSignInFailure(new WebServiceUnreachable("https://svc.test", "Could not resolve host: svc.test"));
    // While a sign-in runs, only it is shown.
    expect(panel.container.querySelector("[data-web-service-unreachable]")).toBeNull();
    setSigningIn(false);
    const notice = panel.container.querySelector("[data-web-service-unreachable]")!;
    expect(notice.textContent).toContain("The application's web service at https://svc.test cannot be reached.");
    expect(notice.querySelector("details")!.textContent).toContain("Could not resolve host: svc.test");
    expect(panel.button("Login")).toBeDefined();
    expect(panel.text()).not.toContain("Logging in...");
  });
});
