/** Where a struct or enum definition comes from; absent until something registers it. */
export type DefinitionSource = { variant: "package"; package: string } | { variant: "custom"; id: number };
