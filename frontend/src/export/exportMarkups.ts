// The copy of a PDF's markups an export sends: per page, with that page's scale, the legend rows,
// the count sizes and the area labels only the export reads.
import { countSymbolSize } from '../drawing/countPlan';
import { buildLegendItems, type LegendItem } from '../drawing/legendItems';
import { markupQuantityText } from '../estimate/measuredQuantity';
import { polygonArea, polygonCentroid, ringHoldsPoint } from '../geometry/primitives';
import type { Point } from '../geometry/types';
import { holeIndicesOf } from '../markups/holes';
import type { MarkupData, MarkupsByPage, PageId } from '../markups/types';
import { formatArea } from '../units/formats';
import type { MeasurementSystem } from '../units/types';

export interface ExportSwitches {
  includeAnnotations: boolean;
  includeAreaLabels: boolean;
  overlayLegend: boolean;
}

export interface ExportAreaLabel {
  text: string;
  pos: Point;
}

/** One label per ring that is not a hole and has at least 3 points, in path order. */
export function areaLabels(markup: MarkupData, pixelsPerFoot: number, system: MeasurementSystem): ExportAreaLabel[] {
  const holes = holeIndicesOf(markup);
  const holeRings = holes.map((i) => markup.paths[i]).filter((ring) => ring && ring.length > 0);
  const labels: ExportAreaLabel[] = [];
  markup.paths.forEach((ring, index) => {
    if (holes.includes(index) || ring.length < 3) return;
    const squareFeet = polygonArea(ring) / (pixelsPerFoot * pixelsPerFoot);
    const holeInside = holeRings.some((hole) => ringHoldsPoint(hole[0], ring));
    const pos = holeInside ? { x: ring[0].x + 15, y: ring[0].y + 15 } : polygonCentroid(ring);
    labels.push({ text: formatArea(squareFeet, system), pos });
  });
  return labels;
}

/** The count's export box in world units at view scale 1, or null when it draws at its symbol size. */
export function countExportSize(markup: MarkupData, pixelsPerFoot: number): { exportWidth: number; exportHeight: number } | null {
  const size = countSymbolSize(markup, { viewScale: 1, pixelsPerFoot });
  return 'w' in size ? { exportWidth: size.w, exportHeight: size.h } : null;
}

function exportCopyOfPage(list: readonly MarkupData[], pixelsPerFoot: number, system: MeasurementSystem, switches: ExportSwitches): MarkupData[] {
  const copy: MarkupData[] = structuredClone(list.filter((m) => switches.overlayLegend || m.type !== 'legend'));
  const legend = copy.find((m) => m.type === 'legend');
  if (legend) {
    // The rows the canvas legend shows: quantities through their formulas.
    const items: LegendItem[] = buildLegendItems(list, pixelsPerFoot, markupQuantityText);
    legend.properties = { ...(legend.properties ?? {}), items };
  }
  for (const markup of copy) {
    markup.properties ??= {};
    if (markup.type === 'count') {
      const size = countExportSize(markup, pixelsPerFoot);
      if (size) markup.properties = { ...markup.properties, ...size };
    } else if (markup.type === 'area' && switches.includeAreaLabels) {
      markup.properties = { ...markup.properties, exportLabels: areaLabels(markup, pixelsPerFoot, system) };
    }
  }
  return copy;
}

/**
 * The markups of the PDF's pages keyed by their page ids, each page with its own pixelsPerFoot;
 * without annotations an empty object.
 */
export function exportMarkupCopy(
  markups: MarkupsByPage,
  pdfId: string,
  pixelsPerFootOf: (pageId: PageId) => number,
  system: MeasurementSystem,
  switches: ExportSwitches,
): MarkupsByPage {
  if (!switches.includeAnnotations) return {};
  const prefix = `${pdfId}:`;
  const result: MarkupsByPage = {};
  for (const [pageId, list] of Object.entries(markups)) {
    if (!pageId.startsWith(prefix)) continue;
    result[pageId] = exportCopyOfPage(list, pixelsPerFootOf(pageId), system, switches);
  }
  return result;
}
