export { invokeFetch, invokeFetchCancel, invokeFetchReadBody, invokeFetchSend, type FetchResponse, type HeaderPairs } from "./commands";
export { nativeFetch, type NativeFetchInit } from "./nativeFetch";
export { streamingNativeFetch } from "./streamingNativeFetch";
