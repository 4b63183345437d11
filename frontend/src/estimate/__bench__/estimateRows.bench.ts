// Estimate rows of a big project: 10,000 markups in 500 items over 50 pages, every one priced with
// formulas and sub-items. After one markup edit only its item is priced again.
import { readFileSync } from 'node:fs';
import { bench, describe } from 'vitest';
import type { MarkupData, MarkupProperties } from '../../markups/types';
import type { Project } from '../../project/types';
import { computeEstimateRows, EstimateRowCache, type EstimateInputs } from '../estimateRows';

const library = JSON.parse(readFileSync(new URL('../../../public/example_templates.json', import.meta.url), 'utf8'));
const TEMPLATES: MarkupProperties[] = library.templates.filter((t: { toolType: string }) => t.toolType !== 'count').map((t: { properties: MarkupProperties }) => t.properties);

const PAGES = 50;
const GROUPS = 500;
const MARKUPS = 10_000;

function bigProject(): Project {
  const markups: Record<string, MarkupData[]> = {};
  for (let i = 0; i < MARKUPS; i++) {
    const pageId = `doc:${i % PAGES}`;
    const group = i % GROUPS;
    const template = TEMPLATES[group % TEMPLATES.length];
    const area = template.unit === 'ft²';
    (markups[pageId] ??= []).push({
      id: `m${i}`,
      type: area ? 'area' : 'linear',
      pageId,
      paths: [[{ x: 0, y: 0 }, { x: 100, y: 0 }, { x: 100, y: 100 }]],
      properties: { ...template, value: area ? 54 * 54 * (50 + (i % 97)) : 54 * (10 + (i % 31)), recordingGroupId: `m${group}` },
    });
  }
  return { id: 'p', name: 'Big', pdfs: [], markups, pageMetadata: {}, createdAt: '', updatedAt: '' };
}

const project = bigProject();
const inputs = (p: Project): EstimateInputs => ({ project: p, pixelsPerFoot: (id) => (id.endsWith('7') ? 27 : 54), taxPercent: 8.25 });

/** The project with one markup's value changed; alternates so that every call sees an edit. */
let flip = 0;
function editedProject(): Project {
  flip++;
  const pageId = 'doc:3';
  const list = project.markups[pageId].slice();
  const m = list[5];
  list[5] = { ...m, properties: { ...m.properties, value: (m.properties.value as number) + (flip % 2) } };
  return { ...project, markups: { ...project.markups, [pageId]: list } };
}

const cache = new EstimateRowCache();
cache.rows(inputs(project));

describe('estimate rows, 10,000 markups in 500 items', () => {
  bench('full recompute', () => {
    computeEstimateRows(inputs(editedProject()));
  });
  bench('incremental after one markup edit', () => {
    cache.rows(inputs(editedProject()));
  });
});
