import type { Credential } from "@kestrolune/engine";

/** An outside service's account, loaded with a credential from the web service. */
export interface Account<Data> {
  /** The service's record of the user. */
  data: Data;
  /** The credential the account was loaded with. */
  credential: Credential;
}
