// A small WebDriver client over Node's fetch: enough to drive the application's web view
// through WebKitWebDriver.
export class WebDriverError extends Error {
  constructor(
    readonly status: number,
    readonly error: string,
    message: string,
  ) {
    super(`${error}: ${message}`);
  }
}

export class Session {
  constructor(
    readonly base: string,
    readonly id: string,
    readonly capabilities: Record<string, unknown>,
  ) {}

  async command<T = unknown>(method: "GET" | "POST" | "DELETE", path: string, body?: unknown): Promise<T> {
    const res = await fetch(`${this.base}/session/${this.id}${path}`, {
      method,
      headers: body === undefined ? {} : { "content-type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const json = (await res.json()) as { value: T & { error?: string; message?: string } };
    if (!res.ok) throw new WebDriverError(res.status, json.value?.error ?? "unknown", json.value?.message ?? "");
    return json.value;
  }

  /** Runs a function body in the page; `arguments` holds args. */
  execute<T = unknown>(script: string, ...args: unknown[]): Promise<T> {
    return this.command<T>("POST", "/execute/sync", { script, args });
  }

  /**
   * Runs an async function in the page and returns what it resolves to. A rejection comes
   * back as { rejected: reason } so that tests can look at error texts.
   */
  async evaluate<T = unknown>(fnSource: string, ...args: unknown[]): Promise<T> {
    const script = `const done = arguments[arguments.length - 1];
      const args = Array.prototype.slice.call(arguments, 0, arguments.length - 1);
      Promise.resolve().then(() => (${fnSource})(...args)).then(
        (value) => done({ ok: true, value: value instanceof Uint8Array ? { bytes: Array.from(value) } : value }),
        (error) => done({ ok: false, error: error instanceof Error ? error.message : error }));`;
    const out = await this.command<{ ok: boolean; value?: T; error?: unknown }>("POST", "/execute/async", {
      script,
      args,
    });
    if (!out.ok) throw new PageRejection(out.error);
    return out.value as T;
  }

  async screenshotPng(): Promise<Buffer> {
    return Buffer.from(await this.command<string>("GET", "/screenshot"), "base64");
  }

  windowRect(): Promise<{ x: number; y: number; width: number; height: number }> {
    return this.command("GET", "/window/rect");
  }

  title(): Promise<string> {
    return this.command("GET", "/title");
  }

  url(): Promise<string> {
    return this.command("GET", "/url");
  }

  /**
   * Ends the session, which closes the browser. Returns whether the driver answered within
   * `limitMs`: a browser that does not close must not hold the caller for good.
   */
  async delete(limitMs = 30_000): Promise<boolean> {
    return fetch(`${this.base}/session/${this.id}`, { method: "DELETE", signal: AbortSignal.timeout(limitMs) }).then(
      () => true,
      () => false,
    );
  }
}

/** What a page-side promise rejected with. */
export class PageRejection extends Error {
  constructor(readonly reason: unknown) {
    super(typeof reason === "string" ? reason : JSON.stringify(reason));
  }
}

/** Starts a session; the driver launches the browser (here the app) within `limitMs` or the start fails. */
export async function newSession(base: string, capabilities: Record<string, unknown>, limitMs = 60_000): Promise<Session> {
  const res = await fetch(`${base}/session`, {
    method: "POST",
    signal: AbortSignal.timeout(limitMs),
    headers: { "content-type": "application/json" },
    body: JSON.stringify({ capabilities: { alwaysMatch: capabilities } }),
  });
  const json = (await res.json()) as {
    value: { sessionId: string; capabilities: Record<string, unknown>; error?: string; message?: string };
  };
  if (!res.ok) throw new WebDriverError(res.status, json.value.error ?? "unknown", json.value.message ?? "");
  return new Session(base, json.value.sessionId, json.value.capabilities);
}
