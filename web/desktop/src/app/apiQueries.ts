import { createApiQueryClient } from "@kestrolune/engine";
import { appCore } from "../appCore";

/** The web service's cached queries for the application's views. */
export const apiQueries = appCore.api ? createApiQueryClient(appCore.api) : null;
