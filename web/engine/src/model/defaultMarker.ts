/**
 * What a resource property stores to follow the project's default item. A class instance, so
 * reactive stores keep it by identity; it writes itself to JSON as {"default": true}.
 */
export class DefaultMarker {
  toJSON(): { default: true } {
    return { default: true };
  }
}

export const defaultMarker = new DefaultMarker();
