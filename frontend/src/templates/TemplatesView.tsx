// The main area while the sidebar shows templates: cards to apply, import, export and delete.
import { useRef, useState, type ChangeEvent } from 'react';
import { toast } from '../ui/toast';
import { appStore, useAppStore } from '../store/appStore';
import { appliedToastText } from './templateApply';
import { availableText, filterTemplates } from './templateFilters';
import type { Template } from './types';
import './templates.css';
import { useLazyTemplateLoad } from './useLazyTemplateLoad';

const IMPORT_REJECTED = 'The file is not a valid template JSON. Expected fields: id, name, toolType, properties.';
const capitalised = (text: string) => text.charAt(0).toUpperCase() + text.slice(1);
const errorText = (error: unknown) => (error instanceof Error ? error.message : String(error));

/** "Use Template" or "Apply to Selection": to the selected markups in selection mode, else to the template's tool. */
export function applyTemplate(template: Template) {
  const s = appStore.getState();
  if (s.templateApplyMode) {
    toast.success(appliedToastText(s.applyTemplateToSelection(template)));
    s.setTemplateApplyMode(null);
  } else s.applyTemplateToTool(template);
  s.setSidebarView('properties');
}

function TemplateCard({ template, selection, onUse }: { template: Template; selection: boolean; onUse: () => void }) {
  const deleteTemplate = useAppStore((s) => s.deleteTemplate);
  const exportTemplate = useAppStore((s) => s.exportTemplate);
  const variables = Array.isArray(template.properties.variables) ? template.properties.variables : [];
  const subItems = Array.isArray(template.properties.subItems) ? template.properties.subItems : [];
  const subNames = subItems.map((s) => (typeof (s as { name?: unknown }).name === 'string' ? (s as { name: string }).name : ''));
  const unit = typeof template.properties.unit === 'string' ? template.properties.unit : '';
  const onExport = async () => {
    try {
      const path = await exportTemplate(template.id);
      if (path) toast.success('Template exported', { description: path });
    } catch (error) {
      toast.error('Export failed', { description: errorText(error) });
    }
  };
  const onDelete = () => deleteTemplate(template.id).catch((error) => toast.error('Could not delete template', { description: errorText(error) }));
  return (
    <article className="kv-template-card" data-testid="template-card" data-template-id={template.id}>
      <h3 className="kv-template-name">{template.name}</h3>
      <div className="kv-template-badges">
        <span className="kv-badge">{template.source === 'bundled' ? 'Built-in' : 'Cloud'}</span>
        <span className="kv-badge kv-badge-outline">{capitalised(template.toolType)}</span>
        {unit && <span className="kv-badge kv-badge-outline">{unit}</span>}
      </div>
      <p className="kv-template-description">{template.description || `${variables.length} variables, ${subItems.length} sub-items`}</p>
      {subItems.length > 0 && (
        <p className="kv-template-includes">
          Includes: {subNames.slice(0, 4).join(', ')}
          {subNames.length > 4 ? ` +${subNames.length - 4} more` : ''}
        </p>
      )}
      <div className="kv-template-actions">
        <button type="button" className="kv-button kv-button-primary" onClick={onUse}>
          {selection ? 'Apply to Selection' : 'Use Template'}
        </button>
        {template.source === 'user' && (
          <>
            <button type="button" className="kv-button kv-button-ghost" aria-label="Export template" onClick={() => void onExport()}>
              Export
            </button>
            <button type="button" className="kv-button kv-button-ghost" aria-label="Delete template" onClick={() => void onDelete()}>
              Delete
            </button>
          </>
        )}
      </div>
    </article>
  );
}

export function TemplatesView() {
  const templates = useAppStore((s) => s.templates);
  const loading = useAppStore((s) => s.isLoadingTemplates);
  const category = useAppStore((s) => s.selectedTemplateCategory);
  const mode = useAppStore((s) => s.templateApplyMode);
  const importTemplate = useAppStore((s) => s.importTemplate);
  const [search, setSearch] = useState('');
  const fileInput = useRef<HTMLInputElement>(null);

  useLazyTemplateLoad();

  const shown = filterTemplates(templates, category, mode, search);
  const onFile = async (e: ChangeEvent<HTMLInputElement>) => {
    const input = e.currentTarget;
    const file = input.files?.[0];
    try {
      if (!file) return;
      const result = await importTemplate(await file.text());
      if (result) toast.success('Template imported', { description: result.template.name + (result.dropped.length ? ` (left out: ${result.dropped.join(', ')})` : '') });
      else toast.error('Could not import template', { description: IMPORT_REJECTED });
    } catch (error) {
      toast.error('Import failed', { description: errorText(error) });
    } finally {
      input.value = '';
    }
  };

  return (
    <section className="kv-work-view kv-templates-view" data-testid="templates-view" aria-label="Templates">
      <header className="kv-templates-header">
        <div>
          <h2 className="kv-panel-title">{mode ? `Choose ${mode.toolType} Template` : category === 'All' ? 'All Templates' : category}</h2>
          <p className="kv-hint">{availableText(shown.length, mode !== null)}</p>
        </div>
        <div className="kv-templates-tools">
          <button type="button" className="kv-button kv-button-outline" onClick={() => fileInput.current?.click()}>
            Import
          </button>
          <input ref={fileInput} type="file" accept=".json,.template.json" hidden onChange={(e) => void onFile(e)} data-testid="template-import-input" />
          <input className="kv-input" placeholder="Search templates..." value={search} onChange={(e) => setSearch(e.target.value)} />
        </div>
      </header>
      {loading && templates.length === 0 ? (
        <div className="kv-templates-loading">
          <span className="kv-spinner kv-spinner-dark" />
        </div>
      ) : shown.length === 0 ? (
        <div className="kv-templates-empty">
          {search ? (
            <>
              <p>No templates match "{search}"</p>
              <p className="kv-hint">Try a different search term</p>
            </>
          ) : category !== 'All' ? (
            <>
              <p>No templates in "{category}"</p>
              <p className="kv-hint">Templates will appear here when added to this category</p>
            </>
          ) : (
            <>
              <p>No templates available</p>
              <p className="kv-hint">Create templates from the Properties Panel</p>
            </>
          )}
        </div>
      ) : (
        <div className="kv-template-grid">
          {shown.map((t) => (
            <TemplateCard key={t.id} template={t} selection={mode !== null} onUse={() => applyTemplate(t)} />
          ))}
        </div>
      )}
    </section>
  );
}
