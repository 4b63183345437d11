// One priced row per estimate item over every page of a project. Amounts stay unrounded; cents
// are made only where a document is made or a figure is shown.
import { evaluateFormula } from '../formula/formulaEngine';
import { normalizeVariableName } from '../formula/names';
import type { MarkupData, PageId } from '../markups/types';
import type { Project } from '../project/types';
import { formatLocaleNumber } from './numberText';
import { isPricedMarkup, markupFormulaResult, measuredQuantity } from './measuredQuantity';
import { finiteOr0, formulaBindings, subItemsOf, textOf, variablesOf, type FormulaVariable } from './readProperties';

export interface EstimateSubItemRow {
  name: string;
  quantity: number;
  unit: string;
  unitPrice: number;
  total: number;
}

export interface EstimateRow {
  /** The item key: the members' recordingGroupId, or the markup's own id. */
  id: string;
  markupIds: string[];
  pageIds: PageId[];
  /** The leader, whose properties price the whole item. */
  markup: MarkupData;
  color: string;
  name: string;
  type: string;
  quantity: number;
  quantityDisplay: string;
  unit: string;
  unitPrice: number;
  itemTotal: number;
  subItemsTotal: number;
  grandTotal: number;
  group: string;
  hasSubItems: boolean;
  subItems: EstimateSubItemRow[];
  wastePercent: number;
  markupPercent: number;
  wasteAmount: number;
  markupAmount: number;
  taxAmount: number;
  grandTotalWithTax: number;
}

/** What the rows are made from. */
export interface EstimateInputs {
  project: Project;
  /** The scale of a page (the default scale's 1 for a page without one). */
  pixelsPerFoot: (pageId: PageId) => number;
  taxPercent: number;
}

/** The company's tax percentage when the job includes tax and the percentage is a number, else 0. */
export function estimateTaxPercent(project: Project | null, companyInfo: Record<string, unknown> | undefined): number {
  if (project?.jobInfo?.includeTax !== true) return 0;
  return finiteOr0(companyInfo?.taxPercent);
}

interface ItemGroup {
  key: string;
  members: MarkupData[];
  pages: PageId[];
}

/**
 * Priced markups grouped by item key, groups in the order of their first member, and the slot of
 * each priced markup of each page in list order.
 */
function groupMarkups(project: Project): { groups: ItemGroup[]; slots: Map<PageId, Slot[]> } {
  const byKey = new Map<string, number>();
  const groups: ItemGroup[] = [];
  const slots = new Map<PageId, Slot[]>();
  for (const pageId of Object.keys(project.markups)) {
    const list = project.markups[pageId];
    if (!Array.isArray(list)) continue;
    const pageSlots: Slot[] = [];
    slots.set(pageId, pageSlots);
    for (const markup of list) {
      if (!isPricedMarkup(markup)) continue;
      const key = groupKeyOf(markup);
      let g = byKey.get(key);
      if (g === undefined) {
        g = groups.push({ key, members: [], pages: [] }) - 1;
        byKey.set(key, g);
      }
      pageSlots.push([g, groups[g].members.length]);
      groups[g].members.push(markup);
      groups[g].pages.push(pageId);
    }
  }
  return { groups, slots };
}

/** The sub-items in list order; each result is visible to the later ones under its name and normalised name. */
function priceSubItems(variables: readonly FormulaVariable[], leader: MarkupData, measured: number): EstimateSubItemRow[] {
  const results = new Map<string, number>();
  return subItemsOf(leader.properties).map((item) => {
    const result = evaluateFormula(item.quantityFormula, formulaBindings(variables, measured, results));
    if (result !== null) {
      results.set(item.name, result);
      const normalised = normalizeVariableName(item.name);
      if (normalised !== item.name) results.set(normalised, result);
    }
    const quantity = result ?? 0;
    // An infinite quantity (a division by a zero variable) is priced as nothing, like the item's own.
    const total = Number.isFinite(quantity) ? quantity * item.unitPrice : 0;
    return { name: item.name, quantity, unit: item.unit, unitPrice: item.unitPrice, total };
  });
}

function priceGroup(group: ItemGroup, ppfs: readonly number[], taxPercent: number): EstimateRow {
  const leader = group.members.find((m) => m.id === group.key) ?? group.members[0];
  const u = leader.properties;
  let measured = 0;
  let hasCount = false;
  group.members.forEach((m, i) => {
    measured += measuredQuantity(m, ppfs[i]);
    if (m.type === 'count') hasCount = true;
  });
  const unit = hasCount ? 'ea' : textOf(u.unit);
  const quantity = markupFormulaResult(leader, measured) ?? measured;
  const priced = Number.isFinite(quantity) ? quantity : 0;
  const unitCost = finiteOr0(u.unitCost);
  const base = priced * unitCost;
  const wastePercent = finiteOr0(u.wastePercent);
  const markupPercent = finiteOr0(u.markupPercent);
  const wasteAmount = (base * wastePercent) / 100;
  const markupAmount = (base * markupPercent) / 100;
  const itemTotal = base + wasteAmount + markupAmount;
  const subItems = priceSubItems(variablesOf(u), leader, measured);
  const subItemsTotal = subItems.reduce((sum, s) => sum + s.total, 0);
  const grandTotal = itemTotal + subItemsTotal;
  const taxAmount = (grandTotal * taxPercent) / 100;
  const unitPrice = unitCost !== 0 ? unitCost : grandTotal > 0 && Math.abs(priced) > 0 ? grandTotal / Math.abs(priced) : 0;
  const groupName = textOf(u.group).trim();
  return {
    id: group.key,
    markupIds: group.members.map((m) => m.id),
    pageIds: [...new Set(group.pages)],
    markup: leader,
    color: textOf(u.color) || '#000',
    name: textOf(u.name) || leader.type,
    type: leader.type,
    quantity,
    quantityDisplay: `${formatLocaleNumber(quantity)} ${unit}${u.deduction === true ? ' (Ded)' : ''}`,
    unit,
    unitPrice,
    itemTotal,
    subItemsTotal,
    grandTotal,
    group: groupName === '' ? 'Ungrouped' : groupName,
    hasSubItems: subItems.length > 0,
    subItems,
    wastePercent,
    markupPercent,
    wasteAmount,
    markupAmount,
    taxAmount,
    grandTotalWithTax: grandTotal + taxAmount,
  };
}

interface PricedGroup {
  group: ItemGroup;
  ppfs: number[];
  row: EstimateRow;
}

/** Where a priced markup of a page sits: its item's index and its place among the item's members. */
type Slot = readonly [groupIndex: number, memberIndex: number];

interface Priced {
  markups: Project['markups'];
  pageKeys: string[];
  scales: Map<PageId, number>;
  taxPercent: number;
  groups: PricedGroup[];
  slots: Map<PageId, Slot[]>;
  rows: EstimateRow[];
}

function groupKeyOf(markup: MarkupData): string {
  const groupId = markup.properties.recordingGroupId;
  return typeof groupId === 'string' && groupId !== '' ? groupId : markup.id;
}

/**
 * The rows, pricing again only the items that changed since the last call. A markup edit replaces
 * that markup's record and its page's list and nothing else, so such an edit is patched into its
 * item without regrouping the project; adding, removing or regrouping markups regroups and reuses
 * every item whose members and scales are the same as before.
 */
export class EstimateRowCache {
  private last: Priced | null = null;

  rows(inputs: EstimateInputs): EstimateRow[] {
    const { project, taxPercent } = inputs;
    const pageKeys = Object.keys(project.markups);
    const scales = new Map<PageId, number>();
    for (const pageId of pageKeys) scales.set(pageId, inputs.pixelsPerFoot(pageId));
    const patched = this.last && this.patch(this.last, project, pageKeys, scales, taxPercent);
    this.last = patched ?? this.regroup(project, pageKeys, scales, taxPercent);
    return this.last.rows;
  }

  /** The last result with edited records put in place, or null when the edit changed the grouping. */
  private patch(last: Priced, project: Project, pageKeys: string[], scales: Map<PageId, number>, taxPercent: number): Priced | null {
    if (last.markups === project.markups && last.taxPercent === taxPercent && pageKeys.every((p) => last.scales.get(p) === scales.get(p))) return last;
    if (pageKeys.length !== last.pageKeys.length || pageKeys.some((p, i) => p !== last.pageKeys[i])) return null;
    const dirty = new Set<number>(taxPercent === last.taxPercent ? [] : last.groups.map((_, g) => g));
    const members = new Map<number, MarkupData[]>();
    for (const pageId of pageKeys) {
      const list = project.markups[pageId];
      const before = last.markups[pageId];
      const slots = last.slots.get(pageId) ?? [];
      if (last.scales.get(pageId) !== scales.get(pageId)) for (const [g] of slots) dirty.add(g);
      if (list === before) continue;
      if (!Array.isArray(list) || !Array.isArray(before) || list.length !== before.length) return null;
      let slot = 0;
      for (let i = 0; i < list.length; i++) {
        const m = list[i];
        const was = before[i];
        const priced = isPricedMarkup(was);
        if (m !== was) {
          if (m.id !== was.id || priced !== isPricedMarkup(m) || (priced && groupKeyOf(m) !== groupKeyOf(was))) return null;
          if (priced) {
            const [g, at] = slots[slot];
            let copy = members.get(g);
            if (!copy) members.set(g, (copy = last.groups[g].group.members.slice()));
            copy[at] = m;
            dirty.add(g);
          }
        }
        if (priced) slot++;
      }
    }
    const groups = last.groups.map((priced, g) => {
      if (!dirty.has(g)) return priced;
      const group = { ...priced.group, members: members.get(g) ?? priced.group.members };
      const ppfs = group.pages.map((p) => scales.get(p)!);
      return { group, ppfs, row: priceGroup(group, ppfs, taxPercent) };
    });
    return { markups: project.markups, pageKeys, scales, taxPercent, groups, slots: last.slots, rows: groups.map((g) => g.row) };
  }

  private regroup(project: Project, pageKeys: string[], scales: Map<PageId, number>, taxPercent: number): Priced {
    const before = new Map<string, PricedGroup>();
    if (this.last && this.last.taxPercent === taxPercent) for (const g of this.last.groups) before.set(g.group.key, g);
    const grouped = groupMarkups(project);
    const groups = grouped.groups.map((group) => {
      const ppfs = group.pages.map((p) => scales.get(p)!);
      const cached = before.get(group.key);
      const same = cached && sameList(cached.group.members, group.members) && sameList(cached.ppfs, ppfs);
      return { group, ppfs, row: same ? cached.row : priceGroup(group, ppfs, taxPercent) };
    });
    return { markups: project.markups, pageKeys, scales, taxPercent, groups, slots: grouped.slots, rows: groups.map((g) => g.row) };
  }
}

function sameList<T>(a: readonly T[], b: readonly T[]): boolean {
  return a.length === b.length && a.every((x, i) => x === b[i]);
}

/** Every row computed afresh. */
export function computeEstimateRows(inputs: EstimateInputs): EstimateRow[] {
  return new EstimateRowCache().rows(inputs);
}
