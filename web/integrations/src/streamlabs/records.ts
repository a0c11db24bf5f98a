// The stored settings and the signed-in user's record.
import { z } from "zod";

export const tokenKey = "streamlabsToken";
export const userTokenKey = "streamlabsUserToken";

export const socketTokenSchema = z.string();

/** The OAuth token the web service's sign-in hands back: its members as sent, an access token among them. */
export const oauthTokenSchema = z.looseObject({ access_token: z.string(), issued_at: z.number().optional() });
export type StoredOAuthToken = z.infer<typeof oauthTokenSchema>;

export const streamlabsUserSchema = z.object({ streamlabs: z.object({ display_name: z.string() }) });
export type StreamlabsUser = z.infer<typeof streamlabsUserSchema>["streamlabs"];
