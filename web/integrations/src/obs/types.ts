// The package's data types and their conversions to and from what OBS sends. Seven are
// registered with the package; the structs only request nodes use are plain definitions.
import { defineStruct, jsonType, types, type Enum, type EnumValue, type Package, type Struct } from "@kestrolune/engine";

/** OBS's alignment numbers by "Alignment" variant; 3, 7 and 11 and up have no variant. */
export const alignments: ReadonlyArray<readonly [variant: string, obs: number]> = [
  ["Center", 0],
  ["Center Left", 1],
  ["Center Right", 2],
  ["Top Center", 4],
  ["Top Left", 5],
  ["Top Right", 6],
  ["Bottom Center", 8],
  ["Bottom Left", 9],
  ["Bottom Right", 10],
];

export const boundsTypes = [
  "OBS_BOUNDS_MAX_ONLY",
  "OBS_BOUNDS_NONE",
  "OBS_BOUNDS_SCALE_INNER",
  "OBS_BOUNDS_SCALE_OUTER",
  "OBS_BOUNDS_SCALE_TO_HEIGHT",
  "OBS_BOUNDS_SCALE_TO_WIDTH",
  "OBS_BOUNDS_STRETCH",
] as const;

/** "Monitor Type" variants and OBS's text for each; any other text is "None". */
const monitorTypes: ReadonlyArray<readonly [variant: string, obs: string]> = [
  ["Monitor Only", "OBS_MONITORING_TYPE_MONITOR_ONLY"],
  ["Monitor and Output", "OBS_MONITORING_TYPE_MONITOR_AND_OUTPUT"],
];

export function alignmentFromObs(value: unknown): EnumValue | undefined {
  const found = alignments.find(([, obs]) => obs === value);
  return found ? { variant: found[0] } : undefined;
}

export function monitorTypeFromObs(value: unknown): EnumValue {
  return { variant: monitorTypes.find(([, obs]) => obs === value)?.[0] ?? "None" };
}

export function monitorTypeToObs(value: EnumValue): string {
  return monitorTypes.find(([variant]) => variant === value.variant)?.[1] ?? "OBS_MONITORING_TYPE_NONE";
}

const transformNumbers = [
  "boundsHeight",
  "boundsWidth",
  "cropBottom",
  "cropLeft",
  "cropRight",
  "cropTop",
  "positionX",
  "positionY",
  "rotation",
  "scaleX",
  "scaleY",
  "sourceWidth",
  "sourceHeight",
  "width",
  "height",
] as const;

/** A scene item transform from OBS as a "Scene Item Transform" value. */
export function transformFromObs(value: unknown): Record<string, unknown> {
  const raw = (value ?? {}) as Record<string, unknown>;
  const converted: Record<string, unknown> = {
    alignment: alignmentFromObs(raw.alignment),
    boundsAlignment: alignmentFromObs(raw.boundsAlignment),
    boundsType: { variant: raw.boundsType },
  };
  for (const key of transformNumbers) converted[key] = raw[key];
  return converted;
}

export interface ObsTypes {
  boundsType: Enum;
  alignment: Enum;
  sceneItemTransform: Struct;
  scenes: Struct;
  audioTracks: Struct;
  monitorType: Enum;
  inputVolumeMeter: Struct;
  sceneItem: Struct;
  filter: Struct;
  transition: Struct;
  propertyItem: Struct;
  /** A second struct named "Scenes", which "Get Scene List" gives. */
  sceneListEntry: Struct;
  inputInfo: Struct;
}

/** Registers the seven package types in their order and makes the request nodes' own structs. */
export function registerObsTypes(pkg: Package): ObsTypes {
  const boundsType = pkg.createEnum("Bounds Type", (b) => boundsTypes.map((name) => b.variant(name)));
  const alignment = pkg.createEnum("Alignment", (b) =>
    ["Center", "Bottom Center", "Bottom Left", "Bottom Right", "Center Left", "Center Right", "Top Center", "Top Left", "Top Right"].map(
      (name) => b.variant(name),
    ),
  );
  const sceneItemTransform = pkg.createStruct("Scene Item Transform", (b) => ({
    alignment: b.field("Alignment", types.enum(alignment)),
    boundsAlignment: b.field("Bounds Alignment", types.enum(alignment)),
    boundsHeight: b.field("Bounds Height", types.float),
    boundsType: b.field("Bounds Type", types.enum(boundsType)),
    boundsWidth: b.field("Bounds Width", types.float),
    cropBottom: b.field("Crop Bottom", types.float),
    cropLeft: b.field("Crop Left", types.float),
    cropRight: b.field("Crop Right", types.float),
    cropTop: b.field("Crop Top", types.float),
    positionX: b.field("Position X", types.float),
    positionY: b.field("Position Y", types.float),
    rotation: b.field("Rotation", types.float),
    scaleX: b.field("Scale X", types.float),
    scaleY: b.field("Scale Y", types.float),
    sourceWidth: b.field("Source Width", types.float),
    sourceHeight: b.field("Source Height", types.float),
    width: b.field("Width", types.float),
    height: b.field("Height", types.float),
  }));
  const scenes = pkg.createStruct("Scenes", (b) => ({
    sceneName: b.field("Scene name", types.string),
    sceneIndex: b.field("Scene Index", types.int),
  }));
  const audioTracks = pkg.createStruct("Audio Tracks", (b) =>
    Object.fromEntries(["1", "2", "3", "4", "5", "6"].map((track) => [track, b.field(track, types.bool)])),
  );
  const monitorType = pkg.createEnum("Monitor Type", (b) => ["None", "Monitor Only", "Monitor and Output"].map((name) => b.variant(name)));
  const inputVolumeMeter = pkg.createStruct("Input Volume Meter", (b) => ({
    inputName: b.field("Input Name", types.string),
    inputLevelsMul: b.field("Input Levels (mul)", types.list(types.list(types.float))),
  }));

  const sceneItem = defineStruct("Scene Item", (b) => ({
    sceneItemId: b.field("ID", types.int),
    inputKind: b.field("Input Kind", types.option(types.string)),
    isGroup: b.field("Is Group", types.bool),
    sceneItemBlendMode: b.field("Blend Mode", types.string),
    sceneItemEnabled: b.field("Enabled", types.bool),
    sceneItemIndex: b.field("Index", types.int),
    sceneItemLocked: b.field("Locked", types.bool),
    sceneItemTransform: b.field("Transform", types.struct(sceneItemTransform)),
    sourceName: b.field("Source Name", types.string),
    sourceType: b.field("Source Type", types.string),
  }));
  const filter = defineStruct("Filter", (b) => ({
    filterEnabled: b.field("Enabled", types.bool),
    filterIndex: b.field("Index", types.int),
    filterKind: b.field("Kind", types.string),
    filterName: b.field("Name", types.string),
    filterSettings: b.field("Settings", jsonType()),
  }));
  const transition = defineStruct("Transition", (b) => ({
    transitionConfigurable: b.field("Configurable", types.bool),
    transitionFixed: b.field("Fixed", types.bool),
    transitionKind: b.field("Kind", types.string),
    transitionName: b.field("Name", types.string),
  }));
  const propertyItem = defineStruct("Property Item", (b) => ({
    itemEnabled: b.field("Enabled", types.bool),
    itemName: b.field("Name", types.string),
    itemValue: b.field("Value", types.string),
  }));
  const sceneListEntry = defineStruct("Scenes", (b) => ({
    sceneName: b.field("Name", types.string),
    sceneIndex: b.field("Index", types.int),
  }));
  const inputInfo = defineStruct("Input Info", (b) => ({
    inputName: b.field("Input name", types.string),
    inputKind: b.field("Input Kind", types.string),
    unversionedInputKind: b.field("Unversioned Input Kind", types.string),
  }));

  return {
    boundsType,
    alignment,
    sceneItemTransform,
    scenes,
    audioTracks,
    monitorType,
    inputVolumeMeter,
    sceneItem,
    filter,
    transition,
    propertyItem,
    sceneListEntry,
    inputInfo,
  };
}
