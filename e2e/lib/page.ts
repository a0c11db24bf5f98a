// Page-side calls of the shell's modules, as scripts for Session.evaluate.
export const moduleCall = `(module, message) => window.__KALIO_INVOKE__('kalio', { __kalioModule: module, message })`;
export const pluginCall = `(cmd, args) => window.__KALIO_INVOKE__('plugin:e2e|' + cmd, args)`;
