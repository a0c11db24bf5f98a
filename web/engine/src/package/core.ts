import { batch, createSignal, type Accessor, type Setter } from "solid-js";
import { ExecutionContext } from "../execution/executionContext";
import type { Node } from "../model/node";
import type { ApiClient, Credential } from "../services/apiClient";
import { getCredential, getCredentials, refreshCredential } from "../services/credentials";
import type { OAuthHooks } from "../services/oauth";
import { Project } from "../model/project";
import type { Package } from "./package";
import type { Schema } from "./schema";

export type PackageFactory = (core: Core) => Package;
export type ProjectFactory = (core: Core) => Project;

export interface CoreOptions {
  fetch?: typeof fetch;
  oauth?: OAuthHooks;
  api?: ApiClient;
}

/** The package registry, the current project, event dispatch and the print channel. */
export class Core {
  readonly packages: Package[] = [];
  /** Package, then event name, to the event nodes registered under it. */
  readonly eventNodeMappings = new Map<Package, Map<string, Set<Node>>>();
  readonly printListeners = new Set<(text: string) => void>();
  readonly fetch: typeof fetch;
  readonly oauth: OAuthHooks | undefined;
  readonly api: ApiClient | undefined;
  private readonly projectField: [Accessor<Project>, Setter<Project>];
  /** Nodes made while a `load` builds its project, so a failed load can end them. */
  private nodesOfLoad: Set<Node> | undefined;

  constructor(options: CoreOptions = {}) {
    this.fetch = options.fetch ?? ((...args: Parameters<typeof fetch>) => globalThis.fetch(...args));
    this.oauth = options.oauth;
    this.api = options.api;
    this.projectField = createSignal(new Project(this), { equals: false });
  }

  get project(): Project {
    return this.projectField[0]();
  }
  set project(project: Project) {
    this.projectField[1](() => project);
  }

  registerPackage<P extends Package>(factory: (core: Core) => P): P {
    const pkg = factory(this);
    pkg.core = this;
    this.packages.push(pkg);
    return pkg;
  }

  schema(packageName: string, schemaName: string): Schema | undefined {
    return this.packages.find((pkg) => pkg.name === packageName)?.schema(schemaName);
  }

  /**
   * Builds a project with the factory and swaps it in. On failure nothing changes: the current
   * project keeps its nodes and listeners, and whatever the factory had built is ended.
   */
  async load(factory: ProjectFactory): Promise<void> {
    const made = new Set<Node>();
    const outer = this.nodesOfLoad;
    this.nodesOfLoad = made;
    let project: Project;
    try {
      // The factory runs outside the swap's batch: a project reader changes things in steps
      // (links first, then the default values that depend on what the links resolved), and
      // each step has to take effect before the next. Nothing sees the new project before
      // the swap.
      project = factory(this);
      batch(() => {
        const replaced = this.project;
        replaced.dispose();
        this.project = project;
        project.disableSave = true;
      });
    } catch (error) {
      for (const node of made) node.dispose();
      throw error;
    } finally {
      this.nodesOfLoad = outer;
    }
    await Promise.resolve();
    project.disableSave = false;
  }

  /** @internal Called by every new node of this core's projects. */
  noteNewNode(node: Node): void {
    this.nodesOfLoad?.add(node);
  }

  emitEvent(pkg: Package, event: { name: string; data: unknown }): void {
    const nodes = this.eventNodeMappings.get(pkg)?.get(event.name);
    if (nodes === undefined) return;
    for (const node of [...nodes]) new ExecutionContext(node).run(event.data);
  }

  /** @internal */
  registerEventNode(pkg: Package, name: string, node: Node): void {
    let byName = this.eventNodeMappings.get(pkg);
    if (byName === undefined) {
      byName = new Map();
      this.eventNodeMappings.set(pkg, byName);
    }
    let nodes = byName.get(name);
    if (nodes === undefined) {
      nodes = new Set();
      byName.set(name, nodes);
    }
    nodes.add(node);
  }

  /** @internal */
  unregisterEventNode(pkg: Package, name: string, node: Node): void {
    const byName = this.eventNodeMappings.get(pkg);
    const nodes = byName?.get(name);
    if (nodes === undefined) return;
    nodes.delete(node);
    if (nodes.size === 0) byName!.delete(name);
    if (byName!.size === 0) this.eventNodeMappings.delete(pkg);
  }

  /** Every credential linked to the signed-in account. */
  async getCredentials(): Promise<Credential[]> {
    return getCredentials(this.webService());
  }

  /** The account's credential for the provider and id, refreshed when stale; null when there is none. */
  async getCredential(provider: string, id: string): Promise<Credential | null> {
    return getCredential(this.webService(), provider, id);
  }

  async refreshCredential(provider: string, id: string): Promise<Credential> {
    return refreshCredential(this.webService(), provider, id);
  }

  private webService(): ApiClient {
    if (this.api === undefined) throw new Error("This core has no web service client");
    return this.api;
  }

  print(text: string): void {
    for (const listener of [...this.printListeners]) listener(text);
  }

  printSubscribe(listener: (text: string) => void): () => void {
    const entry = (text: string) => listener(text);
    this.printListeners.add(entry);
    return () => void this.printListeners.delete(entry);
  }
}
