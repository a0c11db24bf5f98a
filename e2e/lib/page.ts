// Page-side calls of the shell's modules, as scripts for Session.evaluate.
export const moduleCall = `(module, message) => window.__KALIO_INVOKE__('kalio', { __kalioModule: module, message })`;
export const pluginCall = `(cmd, args) => window.__KALIO_INVOKE__('plugin:e2e|' + cmd, args)`;

/**
 * A script for Session.execute that keeps the page's main thread busy for `ms`, starting just
 * after the call, then runs `then` (e.g. "location.reload();"). WebDriver answers the call only
 * once the page is free again.
 */
export const busyPageScript = (ms: number, then = "") =>
  `setTimeout(() => { const end = performance.now() + ${ms}; while (performance.now() < end); ${then} }, 0); return true;`;
