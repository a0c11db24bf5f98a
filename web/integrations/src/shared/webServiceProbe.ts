import { WebServiceUnreachable, type ApiClient } from "@kestrolune/engine";

/**
 * Asks the web service once for its user, the cheapest call it answers: the failure when it gave
 * no reply at all, otherwise undefined (it answered, or failed in another way).
 */
export async function unreachableWebService(api: Pick<ApiClient, "getUser"> | undefined): Promise<WebServiceUnreachable | undefined> {
  if (api === undefined) return undefined;
  try {
    await api.getUser();
    return undefined;
  } catch (error) {
    return error instanceof WebServiceUnreachable ? error : undefined;
  }
}
