// Types of eslint.layers.mjs for the TypeScript code that reads it.
export interface Layer {
  name: string;
  folder: string;
  packageName: string;
  mayImport: string[];
}

export declare const layers: Layer[];

declare const config: {
  name: string;
  files: string[];
  rules: Record<string, unknown>;
}[];
export default config;
