import type { EstimateRow, EstimateSubItemRow } from '../../estimate/estimateRows';

/** An estimate row with plain defaults; the fields a case cares about are given. */
export function estimateRow(fields: Partial<EstimateRow> & { id: string }): EstimateRow {
  const subItems: EstimateSubItemRow[] = fields.subItems ?? [];
  return {
    markupIds: [fields.id],
    pageIds: ['doc:0'],
    markup: { id: fields.id, type: 'area', paths: [], properties: {} } as unknown as EstimateRow['markup'],
    color: '#f00',
    name: 'Item',
    type: 'area',
    quantity: 1,
    quantityDisplay: '1 sf',
    unit: 'sf',
    unitPrice: 0,
    itemTotal: 0,
    subItemsTotal: 0,
    grandTotal: 0,
    group: 'Ungrouped',
    hasSubItems: subItems.length > 0,
    subItems,
    wastePercent: 0,
    markupPercent: 0,
    wasteAmount: 0,
    markupAmount: 0,
    taxAmount: 0,
    grandTotalWithTax: 0,
    ...fields,
  };
}
