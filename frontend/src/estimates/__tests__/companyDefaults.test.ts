import { describe, expect, it, vi } from 'vitest';
import { companyFromSettings, EMPTY_COMPANY, saveCompanyDefaults, startingCompany, taxRateOf, type Invoke } from '../companyDefaults';
import { exportErrorMessage } from '../exportErrors';
import { estimateFileName, newJobState } from '../jobState';

function recorder(settings: Record<string, string> = {}) {
  const calls: [string, unknown][] = [];
  const invoke: Invoke = vi.fn(async (command: string, args?: Record<string, unknown>) => {
    calls.push([command, args ?? {}]);
    return command === 'get_all_settings' ? settings : null;
  });
  return { invoke, calls };
}

describe('company defaults', () => {
  it('settings: texts empty when missing, tax parsed (0 when unreadable), logo sizes only when numbers', () => {
    expect(companyFromSettings({})).toEqual(EMPTY_COMPANY);
    expect(companyFromSettings({ 'est.co.name': 'Acme', 'est.co.tax': 'abc', 'est.co.logo.path': '/l.png', 'est.co.logo.width': '120', 'est.co.logo.height': 'x' })).toEqual({
      ...EMPTY_COMPANY, name: 'Acme', taxPercent: 0, logoPath: '/l.png', logoWidth: 120,
    });
    expect(companyFromSettings({ 'est.co.tax': '8.25' }).taxPercent).toBe(8.25);
  });

  it.each([
    ['8.25', 8.25],
    ['0.05', 0.05],
    ['', 0],
    ['abc', 0],
    // A negative rate would take tax off the PDF's total while the estimates view shows none.
    ['-5', 0],
  ])('tax rate %j reads as %d', (text, rate) => {
    expect(taxRateOf(text)).toBe(rate);
    expect(companyFromSettings({ 'est.co.tax': text }).taxPercent).toBe(rate);
  });

  it.each([
    { name: 'a stored name starts at the job step with the stored company', settings: { 'est.co.name': 'Stored', 'est.co.city': 'Town' }, preferred: undefined, step: 2, company: { name: 'Stored', city: 'Town' } },
    { name: 'the preferences win over the settings', settings: { 'est.co.name': 'Stored', 'est.co.city': 'Town' }, preferred: { name: 'Pref', phone: '555' }, step: 2, company: { name: 'Pref', city: 'Town', phone: '555' } },
    { name: 'no name anywhere: step 1, empty company', settings: { 'est.co.city': 'Town' }, preferred: { name: '' }, step: 1, company: { name: '', city: '' } },
  ])('$name', async ({ settings, preferred, step, company }) => {
    const start = await startingCompany(recorder(settings as Record<string, string>).invoke, preferred);
    expect(start.step).toBe(step);
    expect(start.company).toMatchObject(company);
  });

  it('a failing settings read starts at step 1', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const start = await startingCompany(async () => Promise.reject('Internal error: Failed to parse settings file'), { name: 'Pref' });
    expect(start).toEqual({ step: 1, company: EMPTY_COMPANY });
  });

  const company = { ...EMPTY_COMPANY, name: 'Acme', address: '1 Main', city: 'Town', state: 'NY', zip: '10001', phone: '555', taxPercent: 8.5 };
  const companyCalls = [
    ['set_setting', { key: 'est.co.name', value: 'Acme' }],
    ['set_setting', { key: 'est.co.address', value: '1 Main' }],
    ['set_setting', { key: 'est.co.city', value: 'Town' }],
    ['set_setting', { key: 'est.co.state', value: 'NY' }],
    ['set_setting', { key: 'est.co.zip', value: '10001' }],
    ['set_setting', { key: 'est.co.phone', value: '555' }],
    ['set_setting', { key: 'est.co.tax', value: '8.5' }],
  ];
  it.each([
    {
      name: 'with a logo: the seven keys and the five logo keys, defaults for name, type and sizes',
      company: { ...company, logoPath: '/data/estimate-assets/company-logo.png', logoWidth: 600 },
      after: [
        ['set_setting', { key: 'est.co.logo.path', value: '/data/estimate-assets/company-logo.png' }],
        ['set_setting', { key: 'est.co.logo.name', value: 'company-logo.png' }],
        ['set_setting', { key: 'est.co.logo.mime', value: 'image/png' }],
        ['set_setting', { key: 'est.co.logo.width', value: '600' }],
        ['set_setting', { key: 'est.co.logo.height', value: '0' }],
      ],
    },
    {
      name: 'without a logo: the logo keys deleted and the stored logo removed; absent tax is "0"',
      company: { ...company, taxPercent: undefined },
      after: [
        ['delete_setting', { key: 'est.co.logo.path' }],
        ['delete_setting', { key: 'est.co.logo.name' }],
        ['delete_setting', { key: 'est.co.logo.mime' }],
        ['delete_setting', { key: 'est.co.logo.width' }],
        ['delete_setting', { key: 'est.co.logo.height' }],
        ['delete_company_logo', {}],
      ],
    },
  ])('Save as Default $name', async ({ company: c, after }) => {
    const { invoke, calls } = recorder();
    await saveCompanyDefaults(invoke, c);
    const expected = c.taxPercent === undefined ? companyCalls.map((x, i) => (i === 6 ? ['set_setting', { key: 'est.co.tax', value: '0' }] : x)) : companyCalls;
    expect(calls).toEqual([...expected, ...after]);
  });
});

describe('job state and file names', () => {
  it('a fresh job: EST- and a number without leading zeros, local date, defaults; the saved job wins', () => {
    const fresh = newJobState(undefined, () => 0.0042, new Date(2026, 2, 5, 23, 0));
    expect(fresh).toMatchObject({ estimateNumber: 'EST-42', date: '2026-03-05', validFor: 'Valid for 30 days', includeTax: false, includeSubItems: false });
    const saved = newJobState({ ...fresh, estimateNumber: 'EST-7', clientCompany: 'Kept Co', includeTax: undefined }, () => 0.5);
    expect(saved).toMatchObject({ estimateNumber: 'EST-7', clientCompany: 'Kept Co', includeTax: false });
    expect(estimateFileName(saved, 'pdf')).toBe('Estimate-EST-7.pdf');
    expect(estimateFileName({ ...saved, estimateNumber: 'EST-42' }, 'xlsx')).toBe('Estimate-EST-42.xlsx');
  });

  it.each([
    ['Typst compile failed: error: unknown variable', 'pdf', 'Typst compile failed: error: unknown variable'],
    ['could not compile template', 'pdf', 'PDF generation failed: could not compile template'],
    ['Error: Permission denied (os error 13)', 'pdf', 'Cannot write file — it may be open in another program.'],
    ['no access', 'xlsx', 'Cannot write file — it may be open in another program.'],
    ['disk full', 'xlsx', 'Failed to generate XLSX: disk full'],
    ['Typst compile failed: ' + 'x'.repeat(600), 'pdf', 'Typst compile failed: ' + 'x'.repeat(478)],
  ] as const)('error %j maps to its message', (s, format, message) => {
    expect(exportErrorMessage(s, format)).toBe(message);
  });
});
