// What "Apply" does with the accepted candidates of the page on screen.
import { computeMeasurement } from '../geometry/measurement';
import type { Path } from '../geometry/types';
import type { MarkupData, MarkupProperties } from '../markups/types';
import type { AutoCountCandidate } from '../tools/types';

export interface ApplyInput {
  hasProject: boolean;
  currentPageId: string | null;
  candidates: readonly AutoCountCandidate[];
  targetMarkupId: string | null;
  pageMarkups: readonly MarkupData[];
  countDefaults: MarkupProperties;
  newId(): string;
}

export type ApplyOutcome =
  | { kind: 'refused'; toast: string }
  | { kind: 'extend'; id: string; paths: Path[]; properties: MarkupProperties; toast: string }
  | { kind: 'create'; markup: MarkupData; toast: string };

const plural = (n: number, word: string) => `${n} ${word}${n === 1 ? '' : 's'}`;

export function planApply(input: ApplyInput): ApplyOutcome {
  const pageId = input.currentPageId;
  if (!input.hasProject || !pageId) return { kind: 'refused', toast: 'Open a page before applying Auto Count results' };
  const points = input.candidates.filter((c) => c.pageId === pageId && c.status === 'accepted').map((c) => ({ x: c.center.x, y: c.center.y }));
  if (points.length === 0) return { kind: 'refused', toast: 'No accepted Auto Count matches to apply' };
  const target = input.targetMarkupId === null ? undefined : input.pageMarkups.find((m) => m.id === input.targetMarkupId && m.type === 'count');
  if (target) {
    // A count keeps its points in one path: every earlier path is joined into it.
    const paths = [[...target.paths.flat(), ...points]];
    return { kind: 'extend', id: target.id, paths, properties: computeMeasurement(paths, 'count', target.properties), toast: `Added ${plural(points.length, 'count')}` };
  }
  const paths = [points];
  const markup: MarkupData = {
    id: input.newId(),
    type: 'count',
    pageId,
    paths,
    properties: computeMeasurement(paths, 'count', structuredClone(input.countDefaults)),
  };
  return { kind: 'create', markup, toast: `Recorded ${plural(points.length, 'count')}` };
}
