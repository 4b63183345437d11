import { describe, expect, it } from 'vitest';
import { estimateFileName } from '../../estimates/jobState';
import type { JobInfo } from '../types';
import { proposedFileName } from '../proposedFileName';

describe('proposedFileName', () => {
  it.each([
    ['Harbour Street', '_Export.pdf', 'Harbour Street_Export.pdf'],
    ['Building C / Level 3', '_Estimates.csv', 'Building C - Level 3_Estimates.csv'],
    ['A/B//C', '.kvn', 'A-B--C.kvn'],
    ['North \\ South: "Wing" <2>', '.kvn', 'North \\ South: "Wing" <2>.kvn'],
  ])('%s + %s gives %s', (name, suffix, expected) => {
    expect(proposedFileName(name, suffix)).toBe(expected);
  });

  it('keeps an estimate number with slashes in one file name', () => {
    expect(estimateFileName({ estimateNumber: 'EST/2026/07' } as JobInfo, 'pdf')).toBe('Estimate-EST-2026-07.pdf');
  });
});
