// The start the Twitch suites share: the Twitch stand-in, a web service holding one account of
// it signed in with "first-token", and the app's environment pointing at both.
import type { AppFolders } from "./app";
import { endpointsEnv, webServiceBase } from "../standins/endpointsFile";
import { startTwitch, twitchEndpoints, type TwitchStandin, type TwitchUserRecord } from "../standins/twitch";
import { makeCredential, startWebService, type WebServiceStandin } from "../standins/webService";

export interface SignedInTwitch {
  twitch: TwitchStandin;
  service: WebServiceStandin;
}

/** Both stand-ins; whatever token the web service refreshes the account to stands for it too. */
export async function startSignedInTwitch(me: TwitchUserRecord): Promise<SignedInTwitch> {
  const twitch = await startTwitch();
  twitch.tokens.set("first-token", me);
  twitch.acceptToken = (token) => (token.startsWith(`twitch-${me.id}-refreshed-`) ? me : undefined);
  const service = await startWebService([makeCredential("twitch", me.id, me.display_name, "first-token")]);
  return { twitch, service };
}

/** The app's environment for both stand-ins, plus any `more` endpoints. */
export function signedInTwitchEnv(folders: AppFolders, { twitch, service }: SignedInTwitch, more: Record<string, string> = {}) {
  return endpointsEnv(folders, { ...twitchEndpoints(twitch), ...more, [webServiceBase]: service.origin });
}
