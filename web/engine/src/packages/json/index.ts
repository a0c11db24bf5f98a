export { JSONEnum, JSONEnum as JSON, jsonType, json, newJsonMap, type JSONValue } from "./jsonEnum";
export { typedToJson, jsToJson, jsonToJs, type PlainValue } from "./conversions";
export { queryJson } from "./queryJson";
export { jsonPackage } from "./jsonPackage";
