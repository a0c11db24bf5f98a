import { describe, expect, it } from "vitest";
import { obsCloseText } from "../../src/obs/failureText";

const url = "ws://127.0.0.1:4499";

describe("the words for an OBS connection's end", () => {
  it.each([
    // code, reason, opened, password sent, shown
    [4009, "Authentication failed.", true, true, "OBS refused the password"],
    [4009, "Your payload's data is missing an `authentication` string", true, false, "OBS asks for a password"],
    [1006, "", false, true, "Nothing answers at 127.0.0.1:4499"],
    [-1, "connect ECONNREFUSED 127.0.0.1:4499", false, false, "Nothing answers at 127.0.0.1:4499"],
    [1006, "", true, true, "The connection to OBS was lost"],
    [-1, "", true, false, "The connection to OBS was lost"],
    [1001, "Server stopping.", true, true, "OBS closed the connection: Server stopping."],
    [
      4010,
      "  Your requested RPC version is not supported.  ",
      true,
      false,
      "OBS closed the connection: Your requested RPC version is not supported.",
    ],
    [1000, "", true, false, "OBS closed the connection"],
    [4011, "", true, false, "OBS closed the connection (code 4011)"],
  ])("code %i %j (opened %s, password %s): %s", (code, reason, opened, password, shown) => {
    expect(obsCloseText({ code, reason }, { url, opened, password })).toBe(shown);
  });

  it.each([
    ["ws://localhost:4455", "localhost:4455"],
    ["ws://obs.lan", "obs.lan"],
    ["wss://[::1]:4455/path", "[::1]:4455"],
  ])("names the address of %s as %s", (at, address) => {
    expect(obsCloseText({ code: 1006, reason: "" }, { url: at, opened: false, password: false })).toBe(`Nothing answers at ${address}`);
  });
});
