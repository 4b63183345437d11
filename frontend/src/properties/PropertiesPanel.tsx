// The sidebar view "properties": the selected markups' properties, or the active tool's defaults.
import { useMemo, useState } from 'react';
import { toast } from '../ui/toast';
import { appStore, useAppStore } from '../store/appStore';
import { templateFromProperties } from '../templates/templatesSlice';
import { ModalDialog } from '../ui/ModalDialog';
import { CountEditor, LegendEditor, MeasurementEditor, NoteEditor, StrokeEditor, type GeneralProps } from './GeneralEditors';
import { currentQuantity, isPricedType, MEASUREMENT_TYPES, panelTarget, writeProperties } from './propertyAccess';
import { SubItemList } from './SubItemList';
import { VariableList } from './VariableList';
import type { MarkupProperties } from '../markups/types';
import './properties.css';

function GeneralTab(props: GeneralProps) {
  if (MEASUREMENT_TYPES.has(props.type)) return <MeasurementEditor {...props} />;
  if (props.type === 'count') return <CountEditor {...props} />;
  if (props.type === 'note') return <NoteEditor {...props} />;
  if (props.type === 'draw') return <StrokeEditor {...props} color="#000000" alpha={1} />;
  if (props.type === 'highlight') return <StrokeEditor {...props} color="#f59e0b" alpha={0.5} />;
  if (props.type === 'legend') return <LegendEditor {...props} />;
  return null;
}

function SaveAsTemplateDialog({ open, onOpenChange, toolType, properties }: { open: boolean; onOpenChange: (o: boolean) => void; toolType: string; properties: MarkupProperties }) {
  const [name, setName] = useState('');
  const addTemplate = useAppStore((s) => s.addTemplate);
  const save = async () => {
    if (name.trim() === '') return;
    try {
      await addTemplate(templateFromProperties(name, toolType, properties));
      onOpenChange(false);
      setName('');
    } catch (error) {
      toast.error('Could not save template', { description: error instanceof Error ? error.message : String(error) });
    }
  };
  return (
    <ModalDialog
      open={open}
      onOpenChange={onOpenChange}
      title="Save as Template"
      description={`Save current properties as a reusable template for ${toolType}.`}
      testId="save-template-dialog"
      footer={
        <button type="button" className="kv-button kv-button-primary" onClick={() => void save()}>
          Save
        </button>
      }
    >
      <label className="kv-field">
        <span>Template Name</span>
        <input className="kv-input" placeholder="e.g. 1hr Fire Wall" value={name} onChange={(e) => setName(e.target.value)} onKeyDown={(e) => e.stopPropagation()} />
      </label>
    </ModalDialog>
  );
}

export function PropertiesPanel() {
  const project = useAppStore((s) => s.currentProject);
  const pageId = useAppStore((s) => s.currentPageId);
  const selectedIds = useAppStore((s) => s.selectedMarkupIds);
  const activeTool = useAppStore((s) => s.activeTool);
  const toolDefaults = useAppStore((s) => s.toolDefaults);
  const metric = useAppStore((s) => s.preferences.measurementSystem === 'metric');
  const pixelsPerFoot = useAppStore((s) => s.getPageScale(s.currentPageId ?? 'default').pixelsPerFoot);
  const [tab, setTab] = useState<'General' | 'Variables' | 'BOM'>('General');
  const [saving, setSaving] = useState(false);
  const target = useMemo(
    () => panelTarget({ currentProject: project, currentPageId: pageId, selectedMarkupIds: selectedIds, activeTool, toolDefaults }),
    [project, pageId, selectedIds, activeTool, toolDefaults],
  );

  if (!target) {
    return (
      <section className="kv-panel kv-properties" data-testid="properties-panel" aria-label="Properties">
        <p className="kv-hint">Select a markup to edit properties, or choose a tool to configure defaults.</p>
      </section>
    );
  }
  const p = target.properties;
  const write = (patch: MarkupProperties) => writeProperties(appStore.getState(), target, patch);
  const priced = isPricedType(target.type);
  const qty = currentQuantity(target.type, p, pixelsPerFoot);
  const chooseTemplate = () => {
    const s = appStore.getState();
    s.setTemplateApplyMode(target.markup ? { type: 'selection', toolType: target.type as never } : null);
    s.setSidebarView('templates');
  };
  const general: GeneralProps = { p, write, type: target.type, qty, metric, calibrated: pixelsPerFoot > 1 };

  return (
    <section className="kv-panel kv-properties" data-testid="properties-panel" aria-label="Properties">
      <h2 className="kv-panel-title">Properties</h2>
      {priced && (
        <div className="kv-row">
          <button type="button" className="kv-button kv-button-outline" onClick={chooseTemplate}>
            Choose Template
          </button>
          {target.type === 'count' && (
            <button
              type="button"
              className="kv-button kv-button-outline"
              onClick={() => appStore.getState().startAutoCount(target.markup?.type === 'count' ? target.markup.id : null)}
            >
              Auto
            </button>
          )}
          <button type="button" className="kv-icon-button" aria-label="Save as Template" title="Save as Template" onClick={() => setSaving(true)}>
            ⊕
          </button>
        </div>
      )}
      <div role="tablist" className="kv-tab-list">
        {(['General', 'Variables', 'BOM'] as const).map((name) => (
          <button key={name} type="button" role="tab" aria-selected={tab === name} className="kv-tab" onClick={() => setTab(name)}>
            {name}
          </button>
        ))}
      </div>
      {tab === 'General' && <GeneralTab key={target.markup ? target.markup.id : `defaults-${target.type}`} {...general} />}
      {tab !== 'General' && !priced && <p className="kv-hint">Not available for this tool.</p>}
      {tab === 'Variables' && priced && <VariableList p={p} write={write} />}
      {tab === 'BOM' && priced && <SubItemList p={p} qty={qty} write={write} />}
      <SaveAsTemplateDialog open={saving} onOpenChange={setSaving} toolType={target.type} properties={p} />
    </section>
  );
}
