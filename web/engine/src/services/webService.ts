// The address of the application's web service is fixed when the page is built
// (VITE_KESTROLUNE_WEB_SERVICE_URL); the default names no real host.
const configured = (import.meta as ImportMeta & { env?: Record<string, string | undefined> }).env?.VITE_KESTROLUNE_WEB_SERVICE_URL;

export const webServiceUrl: string = configured || "https://web-service.kestrolune.invalid";

export interface WebServiceAddresses {
  api: string;
  auth: string;
  credentialsPage: string;
  signInPage: string;
}

export function webServiceAddresses(base: string = webServiceUrl): WebServiceAddresses {
  return {
    api: `${base}/api`,
    auth: `${base}/auth`,
    credentialsPage: `${base}/credentials`,
    signInPage: `${base}?promptLogin=true`,
  };
}

/**
 * A call to the web service that never got a reply: the address does not resolve, nothing
 * listens there, or the connection broke. The message says so in plain words; the transport's
 * own text is kept in `detail`.
 */
export class WebServiceUnreachable extends Error {
  override readonly name = "WebServiceUnreachable";

  constructor(
    readonly baseUrl: string,
    readonly detail: string,
    options?: { cause?: unknown },
  ) {
    super(`The application's web service at ${baseUrl} cannot be reached`, options);
  }
}
