// Option
export { Option, Some, None, Maybe } from "./option/option";
export { createOptionMemo, createOptionSignal, type OptionMemoOptions } from "./option/reactive";

// Local storage
export {
  findStoredText,
  pageStore,
  projectKey,
  readStoredJson,
  readStoredRecord,
  readText,
  removeStored,
  storeProject,
  storeSetting,
  writeJson,
  writeText,
  type KeyValueStore,
  type StoredRead,
  type WriteResult,
} from "./storage/localStore";
export { persistedOption, persistedSetting, type PersistedSettingOptions, type SettingSetter } from "./storage/persistedSetting";
export { firstIssue, type FirstIssue } from "./util/zodIssue";

// Data types and values
export { BaseType, type TypeVariant, type ValueOf } from "./types/base";
export { PrimitiveType, IntType, FloatType, StringType, BoolType, type PrimitiveVariant } from "./types/primitive";
export { ListType } from "./types/list";
export { MapType } from "./types/map";
export { OptionType } from "./types/option";
export { StructType } from "./types/struct";
export { EnumType } from "./types/enum";
export { types } from "./types/constructors";
export {
  Struct,
  StructField,
  defineStruct,
  structBuilder,
  type StructBuilder,
  type StructFields,
  type StructValue,
} from "./types/structDefinition";
export { Enum, EnumVariant, defineEnum, enumBuilder, type EnumBuilder, type EnumValue, type EnumVariantData } from "./types/enumDefinition";
export { lazy, type LazyDefinition } from "./types/lazy";
export type { DefinitionSource } from "./types/source";
export {
  typeRefSchema,
  definitionRefSchema,
  parseTypeRef,
  InvalidTypeRefError,
  type TypeRef,
  type DefinitionRef,
  type DefinitionLookup,
} from "./types/typeRef";
export { deserializeType } from "./types/deserializeType";
export { serializeValue, deserializeValue, ValueShapeError, type ValueConversionOptions } from "./types/values";
export type { JsonValue } from "./types/json";
export { typesCompatible } from "./types/compatible";

// Wildcards
export { Wildcard } from "./wildcard/wildcard";
export { WildcardType } from "./wildcard/wildcardType";
export { TypeConnection, connectTypes, disconnectTypes } from "./wildcard/typeConnection";
export { ValueConnection } from "./wildcard/valueConnection";

// Shared helpers
export { Disposable } from "./util/disposable";

// Graph model
export { Project, type ProjectEvent } from "./model/project";
export { Graph } from "./model/graph";
export { Node, type NodeState, type NodeArgs, type GetProperty } from "./model/node";
export { Variable } from "./model/variable";
export { CommentBox } from "./model/commentBox";
export { CustomEvent, type CustomEventField } from "./model/customEvent";
export { CustomStruct } from "./model/customStruct";
export { defaultMarker, DefaultMarker } from "./model/defaultMarker";
export { createResourceEntry, type ResourceEntry, type ResourceItem } from "./model/resources";
export { makePinRef, parsePinRef, type PinRef, type ParsedPinRef } from "./model/pinRef";
export { appendLink, removeLink, createLinkMap, type LinkMap } from "./model/links";
export { nodesInRect, commentBoxesInRect, type Rect, type MeasureNode } from "./model/rect";
export type { XY } from "./model/xy";

// Node IO and pins
export { IOBuilder } from "./io/ioBuilder";
export { maxPinCount, PinBudget, PinCountError, projectPinBudget, type LinkedPinIds } from "./io/pinCount";
export {
  DataInput,
  DataOutput,
  ExecInput,
  ExecOutput,
  ScopeInput,
  ScopeOutput,
  type InputPin,
  type OutputPin,
  type AnyPin,
  type Suggestions,
} from "./io/pins";
export { ScopeBuilder, type ScopeDefinition, type ScopeOutputDeclaration } from "./io/scope";
export { isInputPin, isOutputPin, pinIsConnected, pinsCanConnect } from "./io/pinHelpers";
export { linkConnectionTypes } from "./io/linkConnectionTypes";

// Packages, schemas and the core
export { Package, type SettingsComponent, type SettingsLoader } from "./package/package";
export { Core, type CoreOptions, type PackageFactory, type ProjectFactory } from "./package/core";
export {
  createResourceType,
  findSource,
  type ResourceType,
  type ResourceSource,
  type SourcedResourceType,
  type ValuedResourceType,
} from "./package/resourceType";
export type {
  PropertyDefinition,
  ValuePropertyDefinition,
  ChoicePropertyDefinition,
  ResourcePropertyDefinition,
  PropertyChoice,
  NormalisedProperties,
} from "./package/properties";
export type {
  Schema,
  SchemaType,
  SchemaDefinition,
  EventSchemaDefinition,
  CreateIOArgs,
  RunArgs,
  ListenerArgs,
  Listenable,
  NodeConfigContext,
  ExecPins,
  WrappedIO,
  Properties,
} from "./package/schema";
export { createEventBus, type EventBus } from "./util/eventBus";
export { changeInPlace } from "./util/changeInPlace";

// Execution
export { ExecutionContext } from "./execution/executionContext";
export { nodeRan } from "./execution/nodeRan";
export { reportUnawaitedFailure } from "./execution/report";
export type { RunContext, VariableScope } from "./execution/runContext";

// Project file
export {
  serializeProject,
  serializeGraph,
  serializeNode,
  serializeCommentBox,
  serializeVariable,
  serializeCustomEvent,
  serializeCustomStruct,
  serializeConnections,
  serializeLinks,
} from "./project-file/write";
export {
  deserializeProject,
  deserializeGraph,
  deserializeNode,
  storedLinksByNode,
  deserializeCommentBox,
  deserializeConnections,
  deserializeVariable,
  deserializeCustomEvent,
  deserializeCustomStruct,
} from "./project-file/read";
export { parseSerializedProject, loadProjectText } from "./project-file/projectText";
export type { ReadNotes } from "./project-file/readNotes";
export {
  serializedProjectSchema,
  serializedGraphSchema,
  serializedNodeSchema,
  serializedCommentBoxSchema,
  serializedConnectionSchema,
  serializedVariableSchema,
  serializedCustomEventSchema,
  serializedCustomStructSchema,
  serializedResourceSchema,
  type SerializedProject,
  type SerializedGraph,
  type SerializedNode,
  type SerializedCommentBox,
  type SerializedConnection,
  type SerializedVariable,
  type SerializedCustomEvent,
  type SerializedCustomStruct,
  type SerializedResource,
  type WrittenProject,
  type WrittenGraph,
  type WrittenNode,
  type WrittenCommentBox,
  type WrittenConnection,
  type WrittenVariable,
} from "./project-file/records";

// Clipboard
export {
  clipboardItemSchema,
  serializeClipboardItem,
  deserializeClipboardItem,
  asSelection,
  type ClipboardItem,
  type SelectionItem,
  type WrittenClipboardItem,
} from "./clipboard/clipboardItem";
export { readClipboard, writeClipboard, graphClipboardItem, copyToClipboard } from "./clipboard/systemClipboard";
export { selectionClipboardItem, pasteSelection, pasteGraph, pasteFailure } from "./clipboard/selection";

// Web service and REST helpers
export { webServiceUrl, webServiceAddresses, WebServiceUnreachable, type WebServiceAddresses } from "./services/webService";
export { authToken, authTokenKey, createAuthToken, type AuthToken } from "./services/authToken";
export {
  createApiClient,
  fillPath,
  type ApiClient,
  type ApiReply,
  type Credential,
  type HttpFetch,
  type WebServiceUser,
} from "./services/apiClient";
export { createOAuthHooks, type OAuthHooks, type OAuthToken, type SubscriptionClient } from "./services/oauth";
export { createPathClient, createRestClient, type PathClient, type PathFetch, type RestClient } from "./services/restClients";
export { createAppCore } from "./services/appCore";
export { createApiQueryClient, logOut, type ApiQueryClient, type ApiQueryOptions } from "./services/apiQueries";

// Standard packages
export * from "./packages";
