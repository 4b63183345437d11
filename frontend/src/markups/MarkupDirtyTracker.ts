/** Which markups the canvas must redraw since its last pass. */
export class MarkupDirtyTracker {
  readonly dirty = new Set<string>();
  readonly added = new Set<string>();
  readonly deleted = new Set<string>();

  markDirty(id: string): void {
    this.dirty.add(id);
  }

  markAllDirty(ids: Iterable<string>): void {
    for (const id of ids) this.dirty.add(id);
  }

  markAdded(id: string): void {
    this.added.add(id);
    this.dirty.add(id);
  }

  markDeleted(id: string): void {
    this.deleted.add(id);
    this.dirty.delete(id);
  }

  isDirty(id: string): boolean {
    return this.dirty.has(id);
  }

  /** Called by the canvas after a redraw pass. */
  clearDirty(): void {
    this.dirty.clear();
    this.added.clear();
    this.deleted.clear();
  }
}
