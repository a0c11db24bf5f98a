import { describe, expect, it } from "vitest";
import type { Credential } from "@kestrolune/engine";
import { createAccountToggles } from "../../src/shared/accountToggles";

// The account toggles on a web service that holds credential "7" only, and a service whose
// user request fails for credential "7" when told to.

const credential = { id: "7", provider: "svc", displayName: "Seven" } as Credential;

function start(fetchFails = false) {
  const log: string[] = [];
  const asked: string[] = [];
  const toggles = createAccountToggles<{ name: string }>({
    core: {
      getCredential: (provider, id) => {
        asked.push(`${provider}/${id}`);
        return Promise.resolve(id === credential.id ? credential : null);
      },
    },
    provider: "svc",
    fetchUser: () => (fetchFails ? Promise.reject(new Error("refused")) : Promise.resolve({ name: "seven" })),
    remember: (id) => log.push(`remember ${id}`),
    forget: (id) => log.push(`forget ${id}`),
  });
  return { toggles, log, asked };
}

describe("account toggles", () => {
  it("enable loads the account through its credential and remembers it; disable forgets both", async () => {
    const { toggles, log, asked } = start();
    await toggles.enableAccount("7");
    expect(asked).toEqual(["svc/7"]);
    expect(toggles.accounts.get("7")?.()).toEqual({ data: { name: "seven" }, credential });
    toggles.disableAccount("7");
    expect(toggles.accounts.has("7")).toBe(false);
    expect(log).toEqual(["remember 7", "forget 7"]);
  });

  it("an id the web service holds no credential for is enabled with no account", async () => {
    const { toggles, log } = start();
    await toggles.enableAccount("8");
    expect(toggles.accounts.has("8")).toBe(true);
    expect(toggles.accounts.get("8")?.()).toBeUndefined();
    expect(log).toEqual(["remember 8"]);
  });

  it("a failed load fails the enabling and changes nothing", async () => {
    const { toggles, log } = start(true);
    await expect(toggles.enableAccount("7")).rejects.toThrow("refused");
    expect(toggles.accounts.size).toBe(0);
    expect(log).toEqual([]);
  });
});
