// The merged list of library, backend and user templates. User templates are saved only after
// the user file has been read: a save before that would overwrite it with a partial list.
import { newUuid } from '../project/ids';
import type { GetState, SetState, StoreDeps } from '../store/types';
import { exportFileName, templateOverlay, withoutPerMarkupKeys } from './templateApply';
import { checkTemplate } from './templateChecks';
import {
  LIBRARY_URL,
  loadLibraryTemplates,
  loadRemoteTemplates,
  loadUserTemplates,
  mergeTemplates,
  noRemoteTemplates,
  userTemplatesJson,
} from './templateSources';
import type { RemoteTemplateSource, Template } from './types';

/** What the templates work through; the window passes the real ones. */
export interface TemplateDeps {
  fetchLibrary(): Promise<Response>;
  remote: RemoteTemplateSource;
  writeTextFile(path: string, text: string): Promise<void>;
}

export const USER_TEMPLATES_UNREADABLE =
  'Your saved templates could not be read, so nothing is saved over them. Fix or move templates.json, then sync the templates again.';

export type UserTemplatesState = 'unread' | 'reading' | 'read' | 'failed';

export interface TemplatesSlice {
  templates: Template[];
  isLoadingTemplates: boolean;
  selectedTemplateCategory: string;
  userTemplatesState: UserTemplatesState;
  setSelectedTemplateCategory(category: string): void;
  loadTemplates(): Promise<void>;
  /** Stores the template as the user's and saves the user file; rejects, changing nothing, while that file is unread or unreadable. */
  addTemplate(template: Template): Promise<void>;
  deleteTemplate(id: string): Promise<void>;
  exportTemplate(id: string): Promise<string | null>;
  /** Checks a template file's text and adds it; the members dropped are returned for the message. */
  importTemplate(text: string): Promise<{ template: Template; dropped: string[] } | null>;
  /** Lays the template over each selected markup of its tool type; the number changed. */
  applyTemplateToSelection(template: Template): number;
  /** Lays the template over its tool's defaults and makes that tool active. */
  applyTemplateToTool(template: Template): void;
}

function defaultTemplateDeps(): TemplateDeps {
  return {
    fetchLibrary: () => fetch(LIBRARY_URL),
    remote: noRemoteTemplates,
    writeTextFile: () => Promise.reject(new Error('No file system')),
  };
}

export function createTemplatesSlice(set: SetState, get: GetState, storeDeps: StoreDeps): TemplatesSlice {
  const deps = storeDeps.templates ?? defaultTemplateDeps();
  let loading: Promise<void> | null = null;
  // Loads, adds and deletes run one after another: a load that read the user file before a save
  // must not replace the list afterwards with one that lacks the saved template.
  let chain: Promise<unknown> = Promise.resolve();
  const inTurn = <T>(step: () => Promise<T>): Promise<T> => {
    const run = chain.then(step, step);
    chain = run.catch(() => {});
    return run;
  };

  /** Reads the user file; the list keeps its other templates. False when it could not be read. */
  async function readUserTemplates(): Promise<Template[] | null> {
    set({ userTemplatesState: 'reading' });
    try {
      const user = await loadUserTemplates(storeDeps.invoke);
      set({ userTemplatesState: 'read' });
      return user;
    } catch (error) {
      console.error('Failed to load user templates', error);
      set({ userTemplatesState: 'failed' });
      return null;
    }
  }

  async function load(): Promise<void> {
    set({ isLoadingTemplates: true });
    try {
      const [library, remote, user] = await Promise.all([loadLibraryTemplates(deps.fetchLibrary), loadRemoteTemplates(deps.remote), readUserTemplates()]);
      set({ templates: mergeTemplates(library, remote, user ?? []) });
    } catch (error) {
      console.error('Failed to load templates', error);
    } finally {
      set({ isLoadingTemplates: false });
    }
  }

  /** Resolves once the user file is read (loading the templates when it was not); rejects when it cannot be. Runs in turn. */
  async function userTemplatesRead(): Promise<void> {
    if (get().userTemplatesState !== 'read') await load();
    if (get().userTemplatesState !== 'read') throw new Error(USER_TEMPLATES_UNREADABLE);
  }

  async function saveUserTemplates(): Promise<void> {
    try {
      await storeDeps.invoke('save_user_templates', { templatesJson: userTemplatesJson(get().templates) });
    } catch (error) {
      console.error('Error saving user templates:', error);
      throw error;
    }
  }

  return {
    templates: [],
    isLoadingTemplates: false,
    selectedTemplateCategory: 'All',
    userTemplatesState: 'unread',
    setSelectedTemplateCategory: (category) => set({ selectedTemplateCategory: category }),

    loadTemplates() {
      loading ??= inTurn(load).finally(() => {
        loading = null;
      });
      return loading;
    },

    addTemplate: (template) => inTurn(async () => {
      await userTemplatesRead();
      const group = template.properties?.group;
      const stored: Template = { ...template, source: 'user', category: typeof group === 'string' && group !== '' ? group : 'General' };
      const list = get().templates;
      const at = list.findIndex((t) => t.id === stored.id);
      set({ templates: at < 0 ? [...list, stored] : list.map((t, i) => (i === at ? stored : t)) });
      try {
        await saveUserTemplates();
      } catch (error) {
        console.error('Failed to save template', error);
      }
    }),

    deleteTemplate: (id) => inTurn(async () => {
      await userTemplatesRead();
      set({ templates: get().templates.filter((t) => t.id !== id) });
      try {
        await saveUserTemplates();
      } catch (error) {
        console.error('Failed to delete template', error);
      }
    }),

    async exportTemplate(id) {
      const template = get().templates.find((t) => t.id === id);
      if (!template) return null;
      const path = await storeDeps.dialogs.save({ defaultPath: exportFileName(template.name), filters: [{ name: 'Template', extensions: ['template.json', 'json'] }] });
      if (!path) return null;
      await deps.writeTextFile(path, JSON.stringify(template, null, 2));
      return path;
    },

    async importTemplate(text) {
      let parsed: unknown;
      try {
        parsed = JSON.parse(text);
      } catch {
        return null;
      }
      const checked = checkTemplate(parsed);
      if (!checked) return null;
      await get().addTemplate(checked.template);
      return checked;
    },

    applyTemplateToSelection(template) {
      const s = get();
      const project = s.currentProject;
      if (!project) return 0;
      let applied = 0;
      for (const id of s.selectedMarkupIds) {
        const markup = Object.values(project.markups)
          .flat()
          .find((m) => m.id === id);
        if (!markup || markup.type !== template.toolType) continue;
        // Always a properties patch: keys of the template can never rewrite the record itself.
        get().updateMarkup(id, { properties: { ...markup.properties, ...templateOverlay(template) } });
        applied++;
      }
      return applied;
    },

    applyTemplateToTool(template) {
      const s = get();
      const tool = template.toolType as Parameters<typeof s.updateToolDefault>[0];
      if (!Object.hasOwn(s.toolDefaults, tool)) return;
      s.updateToolDefault(tool, templateOverlay(template));
      // A tool already active would draw on into the markup it made last, without the template.
      if (s.activeTool === tool) s.setActiveTool('select');
      get().setActiveTool(tool);
    },
  };
}

/** A new template of the given properties, as "Save as Template" makes it. */
export function templateFromProperties(name: string, toolType: string, properties: Template['properties']): Template {
  return { id: newUuid(), name, toolType, properties: withoutPerMarkupKeys({ ...properties }) };
}
