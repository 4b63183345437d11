import { beforeEach, describe, expect, it, vi } from 'vitest';
import { PointerRouter, ToolController } from '../../tools';
import { createStoreToolHost } from '../toolHost';
import { fakeStore } from './fakeStore';

const PAGE = 'doc:0';
const QUARTER_INCH = { id: 'arch-1-4', name: '1/4" = 1\'0"', category: 'architectural' as const, pixelsPerFoot: 54, displayUnit: 'ft' as const };

function canvasOverStore() {
  const t = fakeStore();
  const s = () => t.store.getState();
  s().createProject('Job');
  s().setCurrentPageId(PAGE);
  s().setPageScale(PAGE, QUARTER_INCH);
  let ids = 0;
  const host = createStoreToolHost(t.store, () => {}, () => `m${++ids}`);
  const tools = new ToolController(host);
  t.store.subscribe((now, prev) => now.activeTool !== prev.activeTool && tools.toolChanged());
  const router = new PointerRouter(host, tools, { toWorld: (p) => p, scale: () => 1 }, { pan: { start: () => {}, move: () => false, end: () => false } });
  const click = (x: number, y: number) => {
    const input = { screen: { x, y }, button: 0, altKey: false, shiftKey: false };
    router.move(input);
    router.down(input);
    router.up(input);
  };
  const markups = () => s().currentProject!.markups[PAGE] ?? [];
  return { s, click, router, markups };
}

beforeEach(() => {
  vi.spyOn(console, 'log').mockImplementation(() => {});
});

describe('the drawing tools over the application store', () => {
  it('two squares and Enter after each make one area of two rings, 10 by 10 feet and 5 by 10', () => {
    const c = canvasOverStore();
    c.s().setActiveTool('area');
    for (const [x, w] of [[0, 540], [1000, 270]]) {
      for (const [px, py] of [[x, 0], [x + w, 0], [x + w, 540], [x, 540]]) c.click(px, py);
      c.router.key({ key: 'Enter', ctrlOrMeta: false });
    }
    const [area] = c.markups();
    expect(c.markups()).toHaveLength(1);
    expect(area.paths).toHaveLength(2);
    expect(area.properties.value! / 54 ** 2).toBeCloseTo(150, 6);
    expect(c.s().selectedMarkupIds).toEqual([area.id]);
  });

  it('a click and a tool change leave no empty markup behind and ask nothing, sub-items from a template or not', () => {
    const c = canvasOverStore();
    c.s().updateToolDefault('area', { subItems: [{ id: 's', name: 'Sheets', quantityFormula: 'qty', unit: '', unitPrice: 1 }] });
    c.s().setActiveTool('area');
    c.click(10, 10);
    c.s().setActiveTool('select');
    expect(c.markups()).toEqual([]);
    expect(c.s().pendingDeleteMarkupId).toBeNull();
  });

  it('ten count clicks give one count of 10; a note opens its dialog', () => {
    const c = canvasOverStore();
    c.s().setActiveTool('count');
    for (let i = 0; i < 10; i++) c.click(i * 50, 0);
    c.s().setActiveTool('note');
    c.click(0, 100);
    c.click(50, 150);
    const [count, note] = c.markups();
    expect(count.properties.count).toBe(10);
    expect(note.type).toBe('note');
    expect(c.s()).toMatchObject({ pendingNoteId: note.id, activeTool: 'select' });
  });

  it('a cut-out drawn into an area subtracts from it', () => {
    const c = canvasOverStore();
    c.s().setActiveTool('area');
    for (const [px, py] of [[0, 0], [540, 0], [540, 540], [0, 540]]) c.click(px, py);
    c.router.key({ key: 'Enter', ctrlOrMeta: false });
    const id = c.markups()[0].id;
    c.s().startCutout(id);
    for (const [px, py] of [[100, 100], [370, 100], [370, 370], [100, 370]]) c.click(px, py);
    c.router.key({ key: 'Enter', ctrlOrMeta: false });
    const [area] = c.markups();
    expect(c.markups()).toHaveLength(1);
    expect(area.properties.holeIndices).toEqual([1]);
    expect(area.properties.value! / 54 ** 2).toBeCloseTo(100 - 25, 6);
    expect(c.s().isCuttingOut).toBe(false);
  });
});
