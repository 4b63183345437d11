// Markups for store and edit tests: named by id, filed under "doc:0" unless told otherwise.
import type { Path } from '../../geometry/types';
import type { MarkupData, MarkupProperties, MarkupType } from '../types';

export const PAGE = 'doc:0';
export const p = (x: number, y: number) => ({ x, y });
export const square = (x: number, y: number, s: number): Path => [p(x, y), p(x + s, y), p(x + s, y + s), p(x, y + s)];

/** A markup whose name is its id. */
export function markup(id: string, type: MarkupType, paths: Path[], properties: MarkupProperties = {}, pageId = PAGE): MarkupData {
  return { id, type, pageId, paths, properties: { name: id, ...properties } };
}
