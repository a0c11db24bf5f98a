// The signed-in Streamlabs user, asked of the REST API with the OAuth token.
import type { Core } from "@kestrolune/engine";
import { serviceUrl } from "@kestrolune/bridge";
import { streamlabsApiRoot } from "./endpoints";
import { streamlabsUserSchema, type StreamlabsUser } from "./records";

export async function fetchStreamlabsUser(core: Pick<Core, "fetch">, accessToken: string): Promise<StreamlabsUser> {
  const response = await core.fetch(`${serviceUrl(streamlabsApiRoot)}/user`, {
    method: "GET",
    headers: { accept: "application/json", authorization: `Bearer ${accessToken}` },
  });
  if (response.status !== 200) throw new Error(`Streamlabs answered the user request with status ${response.status}`);
  return streamlabsUserSchema.parse(await response.json()).streamlabs;
}
