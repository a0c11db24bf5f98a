// VTube Studio's plugin API on its default port on this machine: the form's initial URL. Every
// URL the package opens passes through `serviceUrl`, so a test build can point this one at a
// stand-in.
export const vtubeStudioDefaultUrl = "ws://localhost:8001";
