// Streamlabs' fixed addresses: the socket API and the REST API (version 2.0). Every use passes
// them through `serviceUrl`, so a test build can point them at stand-ins.
export const streamlabsSocketUrl = "https://sockets.streamlabs.com";
export const streamlabsApiRoot = "https://streamlabs.com/api/v2.0";
