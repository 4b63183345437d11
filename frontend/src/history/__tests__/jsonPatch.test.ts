import fastJsonPatch, { type Operation } from 'fast-json-patch';
import { describe, expect, it } from 'vitest';
import { applyPatchImmutable, comparePatch, PatchError, type PatchOperation } from '../jsonPatch';

const markup = (i: number) => ({ id: `m${i}`, type: 'area', paths: [[{ x: i, y: 0 }, { x: i + 5, y: 0 }, { x: i, y: 5 }]], properties: { value: i } });
const project = (n: number) => ({ id: 'p', name: 'Job', markups: { 'doc:0': Array.from({ length: n }, (_, i) => markup(i)) } });

/** A small random generator with a seed, so a failing case can be run again. */
function generator(seed: number) {
  let s = seed >>> 0;
  return () => {
    s = (s * 1664525 + 1013904223) >>> 0;
    return s / 2 ** 32;
  };
}

type Doc = ReturnType<typeof project>;

/** One random immutable edit of the page list: insert, delete, move a point, rename, or reorder. */
function randomEdit(doc: Doc, random: () => number): Doc {
  const list = doc.markups['doc:0'];
  const at = Math.floor(random() * list.length);
  const choice = Math.floor(random() * 6);
  let next = list;
  if (choice === 0 || list.length === 0) next = [...list.slice(0, at), markup(1000 + Math.floor(random() * 1000)), ...list.slice(at)];
  else if (choice === 1) next = list.filter((_, i) => i !== at);
  else if (choice === 2) next = list.map((m, i) => (i === at ? { ...m, paths: [m.paths[0].map((p, j) => (j === 1 ? { x: p.x + 3, y: p.y - 2 } : p))] } : m));
  else if (choice === 3) next = list.map((m, i) => (i === at ? { ...m, properties: { ...m.properties, name: `n${at}/~x` } } : m));
  else if (choice === 4) next = [...list].reverse();
  else return { ...doc, name: `Job ${at}` };
  return { ...doc, markups: { ...doc.markups, 'doc:0': next } };
}

describe('JSON patches between states', () => {
  it.each([
    ['the first of 5,000 markups deleted', (d: Doc) => ({ ...d, markups: { 'doc:0': d.markups['doc:0'].slice(1) } }), [{ op: 'remove', path: '/markups/doc:0/0' }]],
    ['one markup appended', (d: Doc) => ({ ...d, markups: { 'doc:0': [...d.markups['doc:0'], markup(9)] } }), [{ op: 'add', path: '/markups/doc:0/5000', value: markup(9) }]],
    ['one inserted in the middle', (d: Doc) => ({ ...d, markups: { 'doc:0': [...d.markups['doc:0'].slice(0, 7), markup(9), ...d.markups['doc:0'].slice(7)] } }), [{ op: 'add', path: '/markups/doc:0/7', value: markup(9) }]],
    ['a page added whose id holds a slash', (d: Doc) => ({ ...d, markups: { ...d.markups, 'a/b~c': [] } }), [{ op: 'add', path: '/markups/a~1b~0c', value: [] }]],
    ['an unchanged copy of the list', (d: Doc) => ({ ...d, markups: { 'doc:0': [...d.markups['doc:0']] } }), []],
  ] as const)('%s', (_name, edit, expected) => {
    const before = project(5000);
    expect(comparePatch(before, edit(before))).toEqual(expected);
  });

  it('one point moved is one replace at that point', () => {
    const before = project(3);
    const list = before.markups['doc:0'];
    const moved = { ...list[1], paths: [[list[1].paths[0][0], { x: 99, y: 0 }, list[1].paths[0][2]]] };
    const after = { ...before, markups: { 'doc:0': [list[0], moved, list[2]] } };
    expect(comparePatch(before, after)).toEqual([{ op: 'replace', path: '/markups/doc:0/1/paths/0/1/x', value: 99 }]);
  });

  it.each([1, 2, 3, 4, 5, 6, 7, 8])('random edits round-trip through patch and reverse patch, and agree with fast-json-patch (seed %i)', (seed) => {
    const random = generator(seed);
    let doc = project(20);
    for (let i = 0; i < 40; i++) {
      const next = randomEdit(doc, random);
      const frozen = JSON.stringify(doc);
      const patch = comparePatch(doc, next);
      const reverse = comparePatch(next, doc);
      expect(applyPatchImmutable(doc, patch)).toEqual(next);
      expect(applyPatchImmutable(next, reverse)).toEqual(doc);
      const library = fastJsonPatch.applyPatch(structuredClone(doc), patch as Operation[], true, true).newDocument;
      expect(library).toEqual(next);
      expect(JSON.stringify(doc)).toBe(frozen);
      doc = next;
    }
  });

  it('applying copies only the containers on the way and leaves the rest shared', () => {
    const before = project(50);
    const after = applyPatchImmutable(before, [{ op: 'remove', path: '/markups/doc:0/3' }]);
    expect(after.markups['doc:0'].length).toBe(49);
    expect(before.markups['doc:0'].length).toBe(50);
    expect(after.markups['doc:0'][3]).toBe(before.markups['doc:0'][4]);
  });

  it.each<[string, PatchOperation]>([
    ['a missing page', { op: 'remove', path: '/markups/gone/0' }],
    ['an index past the end', { op: 'replace', path: '/markups/doc:0/9/id', value: 'x' }],
    ['an add past the end', { op: 'add', path: '/markups/doc:0/4', value: 1 }],
    ['a key that is not there', { op: 'remove', path: '/name2' }],
    ['a bad pointer', { op: 'add', path: 'name', value: 1 }],
  ])('refuses %s and leaves the document as it was', (_name, op) => {
    const doc = project(3);
    const frozen = JSON.stringify(doc);
    expect(() => applyPatchImmutable(doc, [{ op: 'replace', path: '/name', value: 'changed' }, op])).toThrow(PatchError);
    expect(JSON.stringify(doc)).toBe(frozen);
  });
});
