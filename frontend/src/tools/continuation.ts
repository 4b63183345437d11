import type { MarkupData, PageId } from '../markups/types';

/**
 * The markup a recording continues with on another page: the recorded markup's fields and a deep
 * copy of its properties, no paths and no quantity yet. Every markup of one recording carries the
 * same recordingGroupId, so together they make one estimate item. Returns a new record.
 */
export function continuationCopy(recorded: MarkupData, id: string, pageId: PageId): MarkupData {
  const properties = structuredClone(recorded.properties);
  properties.recordingGroupId = recorded.properties.recordingGroupId ?? recorded.id;
  if (recorded.type === 'count') properties.count = 0;
  if (recorded.type === 'area') {
    properties.value = 0;
    properties.holeIndices = [];
  }
  if (recorded.type === 'linear' || recorded.type === 'segment') properties.value = 0;
  return { ...recorded, id, pageId, paths: [], properties };
}
