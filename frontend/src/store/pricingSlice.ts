// State of the takeoff table, the properties panel and the template picker.
import type { ToolName } from '../markups/toolDefaults';
import { continueRecordingChange, type ToolSelectionState } from '../tools/toolSelection';
import type { GetState, SetState } from './types';

/** "Choose Template" for selected markups: only templates of this tool are offered, and applied to the selection. */
export interface TemplateApplyMode {
  type: 'selection';
  toolType: ToolName;
}

export interface PricingSlice {
  /** Takeoff table groups by name; a group not listed is expanded. */
  markupListGroupsExpanded: Record<string, boolean>;
  templateApplyMode: TemplateApplyMode | null;
  /** True while the properties panel has a variable or sub-item open for editing. */
  isPropertiesEditing: boolean;
  setMarkupListGroupsExpanded(groups: Record<string, boolean>): void;
  /** "Record to this item": the markup's own tool records into it. */
  continueRecording(markupId: string): void;
  setTemplateApplyMode(mode: TemplateApplyMode | null): void;
  setIsPropertiesEditing(flag: boolean): void;
}

export function createPricingSlice(set: SetState, get: GetState): PricingSlice {
  return {
    markupListGroupsExpanded: {},
    templateApplyMode: null,
    isPropertiesEditing: false,
    setMarkupListGroupsExpanded: (groups) => set({ markupListGroupsExpanded: groups }),
    continueRecording(markupId) {
      const s = get();
      const tools = { activeTool: s.activeTool, lastActiveTool: s.lastActiveTool } as ToolSelectionState;
      const change = s.currentProject && continueRecordingChange(tools, s.currentProject.markups, s.currentPageId, markupId);
      if (!change) return;
      const { activeTool, lastActiveTool, recordingMarkupId } = change.state;
      set({ activeTool: activeTool as ToolName, lastActiveTool: lastActiveTool as ToolName, recordingMarkupId });
      if (change.selection) s.setSelectedMarkupIds(change.selection);
    },
    setTemplateApplyMode: (mode) => set({ templateApplyMode: mode }),
    setIsPropertiesEditing: (flag) => set({ isPropertiesEditing: flag }),
  };
}
