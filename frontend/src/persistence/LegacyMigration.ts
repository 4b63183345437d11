// Moves projects out of the older store in local storage into the file store, once.
import { newUuid } from '../project/ids';
import type { Project } from '../project/types';
import { indexEntryOf, type ProjectIndexEntry } from './indexEntries';
import type { KeyValueStorage, StoreFs } from './storeFs';
import { INDEX_FILE, isSafeProjectId, projectFilePath } from './storePaths';

export const LEGACY_KEY = 'korvanel_projects';
export const MIGRATION_COMPLETE_KEY = 'korvanel_migration_v2_complete';

export class LegacyMigration {
  constructor(
    private readonly fs: StoreFs,
    private readonly storage: KeyValueStorage,
  ) {}

  /** True when projects were moved. Failures are logged and leave the keys for the next start. */
  async runIfNeeded(): Promise<boolean> {
    if (this.storage.getItem(MIGRATION_COMPLETE_KEY)) return false;
    const legacy = this.storage.getItem(LEGACY_KEY);
    if (legacy === null) {
      this.storage.setItem(MIGRATION_COMPLETE_KEY, 'true');
      return false;
    }
    try {
      await this.move(legacy);
    } catch (error) {
      console.error('[MigrationService] Migration failed:', error);
      return false;
    }
    this.storage.removeItem(LEGACY_KEY);
    this.storage.setItem(MIGRATION_COMPLETE_KEY, 'true');
    return true;
  }

  private async move(legacy: string): Promise<void> {
    const projects: unknown = JSON.parse(legacy);
    if (typeof projects !== 'object' || projects === null || Array.isArray(projects)) {
      throw new Error('legacy store is not an object');
    }
    // The index is written last: when it exists, an earlier move finished.
    if (await this.fs.exists(INDEX_FILE)) return;
    const index: ProjectIndexEntry[] = [];
    for (const [key, raw] of Object.entries(projects as Record<string, Project>)) {
      // Ids become file names: one that is not a plain id gets a fresh UUID.
      const id = isSafeProjectId(key) ? key : newUuid();
      const project = { ...raw, id };
      await this.fs.writeText(projectFilePath(id)!, JSON.stringify(project, null, 2));
      index.push(indexEntryOf(project));
    }
    await this.fs.writeText(INDEX_FILE, JSON.stringify(index, null, 2));
  }
}
