import { newUuid } from './ids';
import type { Project } from './types';

/** A new, empty project; its fields in the order every project starts with. */
export function createProject(name: string, now: string = new Date().toISOString(), id: string = newUuid()): Project {
  return { id, name: name.trim(), pdfs: [], markups: {}, pageMetadata: {}, createdAt: now, updatedAt: now };
}
