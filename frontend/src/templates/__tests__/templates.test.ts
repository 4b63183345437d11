import { readFileSync } from 'node:fs';
import { describe, expect, it, vi } from 'vitest';
import type { MarkupData } from '../../markups/types';
import { fakeStore } from '../../store/__tests__/fakeStore';
import { exportFileName, appliedToastText } from '../templateApply';
import { checkTemplate, MAX_PROPERTY_DEPTH } from '../templateChecks';
import { offlineBackend, type BackendClient } from '../../identity/identityClient';
import { backendTemplateSource, mergeTemplates } from '../templateSources';
import { templateFromProperties, USER_TEMPLATES_UNREADABLE, type TemplateDeps } from '../templatesSlice';
import type { RemoteTemplateRow, Template } from '../types';

const libraryText = readFileSync(new URL('../../../public/example_templates.json', import.meta.url), 'utf8');
const library = JSON.parse(libraryText);

const response = (body: unknown, status = 200) =>
  new Response(typeof body === 'string' ? body : JSON.stringify(body), { status, statusText: status === 404 ? 'Not Found' : 'OK' });

const userTemplate = (id: string, extra: Partial<Template> = {}): Template => ({
  id,
  name: `User ${id}`,
  toolType: 'area',
  properties: { name: 'Mine', unit: 'ft²', unitCost: 3, group: 'Mine' },
  category: 'Mine',
  ...extra,
});

function setup(options: { userFile?: string | (() => never); libraryStatus?: number; remoteRows?: RemoteTemplateRow[]; remoteFails?: boolean } = {}) {
  let userFile = typeof options.userFile === 'function' ? null : (options.userFile ?? '[]');
  const deps: TemplateDeps = {
    fetchLibrary: vi.fn(async () => (options.libraryStatus ? response('nope', options.libraryStatus) : response(libraryText))),
    remote: { activeTemplates: vi.fn(async () => (options.remoteFails ? Promise.reject('Backend query templates.getActiveTemplates refused: not signed in') : (options.remoteRows ?? []))) },
    writeTextFile: vi.fn(async () => {}),
  };
  const t = fakeStore({
    templates: deps,
    saveAnswer: '/tmp/out.template.json',
    answers: {
      load_user_templates: () => {
        if (typeof options.userFile === 'function') options.userFile();
        return userFile;
      },
      save_user_templates: (args) => {
        userFile = args.templatesJson as string;
        return null;
      },
    },
  });
  const state = () => t.store.getState();
  return { ...t, deps, state, userFile: () => JSON.parse(userFile ?? 'null') as Template[] };
}

describe('the library file', () => {
  it('holds the six templates with the drywall system as listed', () => {
    expect(library.templates.map((t: Template) => t.id)).toEqual([
      'tpl-area-flooring-001',
      'tpl-linear-baseboard-001',
      'tpl-area-drywall-001',
      'tpl-linear-pipe-001',
      'tpl-count-outlets-001',
      'tpl-area-roofing-001',
    ]);
    const drywall = library.templates[2];
    expect(Object.keys(drywall)).toEqual(['id', 'name', 'description', 'toolType', 'properties']);
    expect(drywall.properties).toMatchObject({ name: 'Drywall Coverage', color: '#6366f1', unit: 'ft²', unitCost: 1.25, group: 'Drywall & Carpentry', deduction: false });
    expect(drywall.properties.variables.map((v: { name: string; value: number; unit: string }) => [v.name, v.value, v.unit])).toEqual([
      ['sheet_size', 32, 'ft²'],
      ['waste_factor', 12, '%'],
      ['screws_per_sheet', 32, ''],
      ['tape_joints_per_sheet', 4, ''],
      ['mud_box_coverage', 100, 'ft²'],
      ['corner_bead_per_100sqft', 2, 'ft'],
    ]);
    expect(drywall.properties.subItems[1]).toMatchObject({ name: 'Drywall Screw Boxes (1lb)', quantityFormula: 'roundup([Drywall_Sheets_4x8] * [screws_per_sheet] / 150)', unit: 'box', unitPrice: 9.49 });
    for (const t of library.templates as Template[]) {
      const ids = [...((t.properties.variables as { id: string }[]) ?? []), ...((t.properties.subItems as { id: string }[]) ?? [])].map((x) => x.id);
      expect(new Set(ids).size).toBe(ids.length);
      expect(ids.every((id) => /^(var|sub)-.+-001$/.test(id))).toBe(true);
    }
    expect(library.templates[4].properties).toEqual({ name: 'Electrical Outlet Count', color: '#10b981', unit: 'ea', unitCost: 15, group: 'Electrical' });
  });
});

describe('loading and merging', () => {
  it('merges by id: a later source takes an earlier template\'s place, new ids are appended', () => {
    const a = { id: 'a', name: 'A', toolType: 'area', properties: {} };
    const merged = mergeTemplates([a, { ...a, id: 'b' }], [{ ...a, id: 'c' }], [{ ...a, name: 'A2' }, { ...a, id: 'd' }]);
    expect(merged.map((t) => `${t.id}:${t.name}`)).toEqual(['a:A2', 'b:A', 'c:A', 'd:A']);
  });

  it('lists library, backend and user templates with their sources and categories; a user template replaces a library one in place', async () => {
    const t = setup({
      userFile: JSON.stringify([userTemplate('tpl-area-flooring-001'), userTemplate('u1', { category: undefined }), userTemplate('u1', { name: 'Last u1' })]),
      remoteRows: [
        { _id: 'row1', name: 'Shared', category: 'Shared Cat', template_data: { id: 'r1', toolType: 'linear', properties: { group: 'G' }, description: 'from data' } },
        { _id: 'row2', name: 'No data id', template_data: { toolType: 'count', properties: { group: 'Counts' } } },
        { _id: 'row3', name: 'Broken', template_data: { toolType: 'count' } },
      ],
    });
    await t.state().loadTemplates();
    const list = t.state().templates;
    expect(list.map((x) => [x.id, x.source, x.category])).toEqual([
      ['tpl-area-flooring-001', 'user', 'Mine'],
      ['tpl-linear-baseboard-001', 'bundled', 'Trim'],
      ['tpl-area-drywall-001', 'bundled', 'Drywall & Carpentry'],
      ['tpl-linear-pipe-001', 'bundled', 'Plumbing'],
      ['tpl-count-outlets-001', 'bundled', 'Electrical'],
      ['tpl-area-roofing-001', 'bundled', 'Roofing'],
      ['r1', 'remote', 'Shared Cat'],
      ['row2', 'remote', 'Counts'],
      ['u1', 'user', 'Mine'],
    ]);
    expect(list[6].description).toBe('from data');
    expect(list[8].name).toBe('Last u1');
    expect(t.state().isLoadingTemplates).toBe(false);
  });

  it('keeps backend and user templates when the library answers 404', async () => {
    const t = setup({ libraryStatus: 404, userFile: JSON.stringify([userTemplate('u1')]), remoteRows: [{ name: 'S', template_data: { id: 'r1', toolType: 'area', properties: {} } }] });
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    await t.state().loadTemplates();
    expect(t.state().templates.map((x) => x.id)).toEqual(['r1', 'u1']);
    warn.mockRestore();
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const offline = setup({ remoteFails: true, userFile: JSON.stringify([userTemplate('u1')]) });
    await offline.state().loadTemplates();
    expect(offline.state().templates).toHaveLength(7);
    expect(error).toHaveBeenCalledWith('Failed to load cloud templates', expect.anything());
    error.mockRestore();
  });

  it('asks the backend for shared templates only when it has an address', async () => {
    const query = vi.fn(async () => [{ name: 'S', template_data: { id: 'r1', toolType: 'area', properties: {} } }]);
    const hosted = { query, mutation: vi.fn() } as unknown as BackendClient;
    expect(await backendTemplateSource(() => offlineBackend).activeTemplates()).toEqual([]);
    expect(await backendTemplateSource(() => hosted).activeTemplates()).toHaveLength(1);
    expect(query).toHaveBeenCalledWith('templates.getActiveTemplates');
    const empty = { query: vi.fn(async () => null), mutation: vi.fn() } as unknown as BackendClient;
    expect(await backendTemplateSource(() => empty).activeTemplates()).toEqual([]);
  });
});

describe('saving user templates', () => {
  it('reads the user file before the first save: two stored templates and a new one make three', async () => {
    const t = setup({ userFile: JSON.stringify([userTemplate('u1'), userTemplate('u2')]) });
    await t.state().addTemplate(templateFromProperties('1hr Fire Wall', 'area', { name: 'Wall', group: 'Walls', value: 99, count: 3, holeIndices: [1], recordingGroupId: 'g', hidden: true, alpha: 0.4 }));
    const saved = t.userFile();
    expect(saved.map((x) => x.name)).toEqual(['User u1', 'User u2', '1hr Fire Wall']);
    expect(saved[2]).not.toHaveProperty('source');
    expect(saved[2].category).toBe('Walls');
    expect(saved[2].properties).toEqual({ name: 'Wall', group: 'Walls', alpha: 0.4 });
  });

  it('keeps a template saved while the templates sync, whichever comes first', async () => {
    for (const order of ['sync first', 'save first']) {
      const t = setup({ userFile: JSON.stringify([userTemplate('u1')]) });
      await t.state().loadTemplates();
      const steps = order === 'sync first' ? [t.state().loadTemplates(), t.state().addTemplate(userTemplate('new'))] : [t.state().addTemplate(userTemplate('new')), t.state().loadTemplates()];
      await Promise.all(steps);
      expect(t.state().templates.filter((x) => x.source === 'user').map((x) => x.id)).toEqual(['u1', 'new']);
      await t.state().addTemplate(userTemplate('later'));
      expect(t.userFile().map((x) => x.id)).toEqual(['u1', 'new', 'later']);
    }
  });

  it('refuses to save while the user file cannot be read, and leaves the file alone', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    for (const userFile of ['', '{"not": "a list"}', () => { throw new Error('Failed to read templates: denied'); }]) {
      const t = setup({ userFile: userFile as string });
      await expect(t.state().addTemplate(userTemplate('new'))).rejects.toThrow(USER_TEMPLATES_UNREADABLE);
      await expect(t.state().deleteTemplate('tpl-area-drywall-001')).rejects.toThrow(USER_TEMPLATES_UNREADABLE);
      expect(t.calls.some((c) => c.command === 'save_user_templates')).toBe(false);
      expect(t.state().templates.some((x) => x.id === 'new')).toBe(false);
    }
    error.mockRestore();
  });

  it('deletes a user template that replaced a library one until the next load brings the library one back', async () => {
    const t = setup({ userFile: JSON.stringify([userTemplate('tpl-area-flooring-001')]) });
    await t.state().loadTemplates();
    await t.state().deleteTemplate('tpl-area-flooring-001');
    expect(t.state().templates.some((x) => x.id === 'tpl-area-flooring-001')).toBe(false);
    expect(t.userFile()).toEqual([]);
    await t.state().loadTemplates();
    expect(t.state().templates[0]).toMatchObject({ id: 'tpl-area-flooring-001', source: 'bundled' });
  });

  it('exports a template under a file name made of its name', async () => {
    const t = setup();
    await t.state().loadTemplates();
    expect(await t.state().exportTemplate('tpl-area-drywall-001')).toBe('/tmp/out.template.json');
    const [path, text] = (t.deps.writeTextFile as ReturnType<typeof vi.fn>).mock.calls[0];
    expect(path).toBe('/tmp/out.template.json');
    expect(JSON.parse(text)).toMatchObject({ id: 'tpl-area-drywall-001', source: 'bundled', category: 'Drywall & Carpentry' });
    expect(text).toContain('\n  "name"');
    expect(await t.state().exportTemplate('missing')).toBeNull();
    expect(exportFileName('Fire Wall - 1hr')).toBe('fire_wall___1hr.template.json');
  });
});

describe('template files', () => {
  it.each([
    ['no properties', { id: 'a', name: 'A', toolType: 'area' }, false],
    ['an empty id', { id: '', name: 'A', toolType: 'area', properties: {} }, false],
    ['a number name', { id: 'a', name: 1, toolType: 'area', properties: {} }, false],
    ['properties as a list', { id: 'a', name: 'A', toolType: 'area', properties: [] }, false],
    ['a number id and an unknown tool', { id: 5, name: 'A', toolType: 'note', properties: {} }, true],
  ])('%s', (_, raw, accepted) => {
    expect(checkTemplate(raw) !== null).toBe(accepted);
  });

  it('drops bad members and names them', () => {
    const checked = checkTemplate({
      id: 'x',
      name: 'X',
      toolType: 'area',
      source: 'bundled',
      description: { html: '<b>' },
      properties: {
        unitCost: '12',
        formula: ['qty'],
        variables: [{ name: 'h', value: 3 }, 'junk', { value: 2 }, { name: 'w', value: 'wide' }],
        subItems: { not: 'a list' },
      },
    });
    expect(checked?.template).toEqual({ id: 'x', name: 'X', toolType: 'area', properties: { variables: [{ name: 'h', value: 3 }, { name: 'w' }] } });
    expect(checked?.dropped).toEqual([
      'properties.unitCost',
      'properties.formula',
      'properties.variables[1]',
      'properties.variables[2]',
      'properties.variables[3].value',
      'properties.subItems',
      'description',
    ]);
  });

  it('drops property values nested deeper than a project file may hold, at any depth', async () => {
    const nested = (levels: number) => '['.repeat(levels) + ']'.repeat(levels);
    const t = setup();
    const text = `{"id":"deep","name":"D","toolType":"area","properties":{"name":"Kept","within":${nested(MAX_PROPERTY_DEPTH)},"over":${nested(MAX_PROPERTY_DEPTH + 1)},"far":${nested(100000)}}}`;
    const result = await t.state().importTemplate(text);
    expect(result?.dropped).toEqual(['properties.over', 'properties.far']);
    expect(Object.keys(result?.template.properties ?? {})).toEqual(['name', 'within']);
    // What is kept is saved with the user's templates.
    expect(t.userFile().map((x) => x.id)).toEqual(['deep']);
  });

  it('imports a checked file as a user template and saves it', async () => {
    const t = setup();
    expect(await t.state().importTemplate('not json')).toBeNull();
    const result = await t.state().importTemplate(JSON.stringify({ id: 5, name: 'A', toolType: 'note', properties: {}, source: 'bundled' }));
    expect(result?.template.id).toBe('5');
    expect(t.state().templates.find((x) => x.id === '5')).toMatchObject({ source: 'user', category: 'General' });
    expect(t.userFile().map((x) => x.id)).toEqual(['5']);
  });
});

describe('applying templates', () => {
  const area = (id: string, value: number): MarkupData => ({
    id,
    type: 'area',
    pageId: 'd:0',
    paths: [[{ x: 0, y: 0 }, { x: 10, y: 0 }, { x: 10, y: 10 }]],
    properties: { value, unit: 'ft²', recordingGroupId: `g-${id}`, holeIndices: [], count: 1, hidden: false, color: '#000000' },
  });

  it('lays an area template over the selected areas only, keeping their measured values, geometry and page', async () => {
    const t = setup();
    t.state().createProject('Job');
    t.state().setCurrentPageId('d:0');
    for (const m of [area('a1', 100), area('a2', 200)]) t.state().addMarkup(m);
    t.state().addMarkup({ id: 'l1', type: 'linear', pageId: 'd:0', paths: [[{ x: 0, y: 0 }, { x: 5, y: 0 }]], properties: { value: 5 } });
    t.state().setSelectedMarkupIds(['a1', 'l1', 'a2']);
    const template: Template = {
      ...(library.templates[2] as Template),
      properties: { ...library.templates[2].properties, paths: [], type: 'note', pageId: 'elsewhere', properties: { x: 1 }, value: 1, hidden: true },
    };
    const applied = t.state().applyTemplateToSelection(template);
    expect(appliedToastText(applied)).toBe('Template applied to 2 items');
    expect(appliedToastText(1)).toBe('Template applied to 1 item');
    const list = t.state().currentProject!.markups['d:0'];
    const [a1, a2, l1] = [list.find((m) => m.id === 'a1')!, list.find((m) => m.id === 'a2')!, list.find((m) => m.id === 'l1')!];
    expect(a1).toMatchObject({ type: 'area', pageId: 'd:0', paths: area('a1', 0).paths });
    expect(a1.properties).toMatchObject({ value: 100, recordingGroupId: 'g-a1', hidden: false, formula: library.templates[2].properties.formula, color: '#6366f1' });
    expect(a2.properties.value).toBe(200);
    expect(a1.properties.subItems).not.toBe(a2.properties.subItems);
    expect(l1.properties).toEqual({ value: 5 });
  });

  it('makes a template the default of its tool without per-markup keys', () => {
    const t = setup();
    t.state().createProject('Job');
    t.state().setCurrentPageId('d:0');
    t.state().setPageScale('d:0', { id: 'arch-1-4', name: '1/4" = 1\'0"', pixelsPerFoot: 54, category: 'architectural', displayUnit: 'ft' });
    t.state().applyTemplateToTool({ ...(library.templates[2] as Template), properties: { ...library.templates[2].properties, value: 7, count: 2 } });
    expect(t.state().activeTool).toBe('area');
    expect(t.state().toolDefaults.area).toMatchObject({ name: 'Drywall Coverage', unitCost: 1.25 });
    expect(t.state().toolDefaults.area).not.toHaveProperty('count');
    expect(t.state().toolDefaults.area.value).toBe(0);
  });
});
