// The sidebar while templates are shown: categories with their counts and the cloud sync.
import { useAppStore } from '../store/appStore';
import { templateCategories } from './templateFilters';
import { useLazyTemplateLoad } from './useLazyTemplateLoad';
import './templates.css';

export function TemplatePicker() {
  const templates = useAppStore((s) => s.templates);
  const loading = useAppStore((s) => s.isLoadingTemplates);
  const selected = useAppStore((s) => s.selectedTemplateCategory);
  const select = useAppStore((s) => s.setSelectedTemplateCategory);
  const loadTemplates = useAppStore((s) => s.loadTemplates);
  useLazyTemplateLoad();
  const count = (source: string) => templates.filter((t) => t.source === source).length;
  return (
    <section className="kv-panel kv-template-picker" data-testid="template-picker" aria-label="Templates">
      <h2 className="kv-panel-title">Templates</h2>
      <button type="button" className="kv-button kv-button-outline" disabled={loading} onClick={() => void loadTemplates()}>
        {loading ? (
          <>
            <span className="kv-spinner kv-spinner-small" /> Syncing...
          </>
        ) : (
          'Sync Cloud Templates'
        )}
      </button>
      <ul className="kv-category-list">
        {templateCategories(templates).map((c) => (
          <li key={c.name}>
            <button type="button" className="kv-category" aria-current={c.name === selected ? 'true' : undefined} onClick={() => select(c.name)}>
              <span>{c.name}</span>
              <span className="kv-category-count">{c.count}</span>
            </button>
          </li>
        ))}
      </ul>
      <footer className="kv-hint kv-template-footer">
        <span>Built-in: {count('bundled')}</span>
        <span>Cloud: {count('remote')}</span>
      </footer>
    </section>
  );
}
