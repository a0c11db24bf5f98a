// The host's promise-based invoke, read from the page's global object at every call.
export type InvokeFn = <T = unknown>(cmd: string, args?: Record<string, unknown>) => Promise<T>;

export function getInvoke(): InvokeFn {
  const value = (globalThis as { __KALIO_INVOKE__?: InvokeFn }).__KALIO_INVOKE__;
  if (!value) throw new Error("the host's invoke is not available");
  return value;
}
