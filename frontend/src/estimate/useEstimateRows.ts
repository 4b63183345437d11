import { useMemo, useRef } from 'react';
import { useAppStore } from '../store/appStore';
import { getPageScale } from '../units/pageScale';
import { EstimateRowCache, estimateTaxPercent, type EstimateRow } from './estimateRows';

/** The current project's estimate rows; an edit prices again only the items it touched. */
export function useEstimateRows(): EstimateRow[] {
  const project = useAppStore((s) => s.currentProject);
  const system = useAppStore((s) => s.preferences.measurementSystem);
  const companyInfo = useAppStore((s) => s.preferences.companyInfo);
  const cache = useRef<EstimateRowCache | null>(null);
  return useMemo(() => {
    if (!project) return [];
    cache.current ??= new EstimateRowCache();
    return cache.current.rows({
      project,
      pixelsPerFoot: (pageId) => getPageScale(project, pageId, system).pixelsPerFoot,
      taxPercent: estimateTaxPercent(project, companyInfo),
    });
  }, [project, system, companyInfo]);
}
