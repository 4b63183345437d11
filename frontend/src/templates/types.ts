import type { MarkupProperties } from '../markups/types';

export type TemplateSource = 'bundled' | 'remote' | 'user';

export interface TemplateVariable {
  id: string;
  name: string;
  value: number;
  unit: string;
}

export interface TemplateSubItem {
  id: string;
  name: string;
  quantityFormula: string;
  unit: string;
  unitPrice: number;
}

/** A reusable set of markup properties for one tool. */
export interface Template {
  id: string;
  name: string;
  description?: string;
  toolType: string;
  properties: MarkupProperties;
  /** Set on load, never taken from a file. */
  source?: TemplateSource;
  category?: string;
}

/** One row of the backend's active templates. */
export interface RemoteTemplateRow {
  _id?: unknown;
  name?: unknown;
  description?: unknown;
  category?: unknown;
  template_data?: { id?: unknown; description?: unknown; toolType?: unknown; properties?: unknown } | null;
}

/** Where shared templates come from; no address, no rows. */
export interface RemoteTemplateSource {
  activeTemplates(): Promise<RemoteTemplateRow[]>;
}

/** Keys that belong to one markup and never travel with a template. */
export const PER_MARKUP_KEYS = ['value', 'count', 'holeIndices', 'recordingGroupId', 'hidden'] as const;
