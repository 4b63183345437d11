// The wizard's company header: read from the settings store and the preferences, saved back as defaults.
import type { EstimateCompany } from '../estimate-output/estimateData';
import type { CompanyInfo } from '../store/preferences';

export type Invoke = (command: string, args?: Record<string, unknown>) => Promise<unknown>;

export const EMPTY_COMPANY: EstimateCompany = { name: '', address: '', city: '', state: '', zip: '', phone: '', taxPercent: 0 };

const TEXT_KEYS = [
  ['name', 'est.co.name'],
  ['address', 'est.co.address'],
  ['city', 'est.co.city'],
  ['state', 'est.co.state'],
  ['zip', 'est.co.zip'],
  ['phone', 'est.co.phone'],
] as const;
const TAX_KEY = 'est.co.tax';
export const LOGO_KEYS = ['est.co.logo.path', 'est.co.logo.name', 'est.co.logo.mime', 'est.co.logo.width', 'est.co.logo.height'] as const;

function decimal(text: string | undefined): number | undefined {
  if (text === undefined || text.trim() === '') return undefined;
  const n = Number(text);
  return Number.isFinite(n) ? n : undefined;
}

/** A tax percentage from its text: a number of 0 or more, else 0 (a negative rate is no rate). */
export function taxRateOf(text: string | undefined): number {
  const n = Number.parseFloat(text ?? '');
  return Number.isFinite(n) && n > 0 ? n : 0;
}

/** The company the settings hold: texts empty when missing, the logo fields only when stored. */
export function companyFromSettings(settings: Record<string, string>): EstimateCompany {
  const company: EstimateCompany = { ...EMPTY_COMPANY };
  for (const [field, key] of TEXT_KEYS) company[field] = settings[key] ?? '';
  company.taxPercent = taxRateOf(settings[TAX_KEY]);
  const [path, name, mime, width, height] = LOGO_KEYS.map((k) => settings[k]);
  if (path !== undefined) company.logoPath = path;
  if (name !== undefined) company.logoFileName = name;
  if (mime !== undefined) company.logoMimeType = mime;
  const w = decimal(width);
  const h = decimal(height);
  if (w !== undefined) company.logoWidth = w;
  if (h !== undefined) company.logoHeight = h;
  return company;
}

function hasName(info: CompanyInfo | EstimateCompany | undefined): boolean {
  return typeof info?.name === 'string' && info.name !== '';
}

/** The company the wizard opens with, and whether it starts at the job step. */
export async function startingCompany(invoke: Invoke, preferred: CompanyInfo | undefined): Promise<{ company: EstimateCompany; step: 1 | 2 }> {
  try {
    const settings = companyFromSettings(((await invoke('get_all_settings')) ?? {}) as Record<string, string>);
    const chosen = hasName(preferred) ? { ...settings, ...preferred } : hasName(settings) ? settings : null;
    if (!chosen) return { company: { ...EMPTY_COMPANY }, step: 1 };
    const company = { ...EMPTY_COMPANY, ...chosen } as EstimateCompany;
    if (typeof company.taxPercent !== 'number') company.taxPercent = 0;
    return { company, step: 2 };
  } catch (error) {
    console.error('Failed to load settings:', error);
    return { company: { ...EMPTY_COMPANY }, step: 1 };
  }
}

const numberText = (n: number | undefined) => (n === undefined || !Number.isFinite(n) ? '0' : String(n));

/** Stores the company as the defaults: the seven company keys, then the logo keys (or their
 * removal with the stored logo). One call after another, so no write of the settings file races another. */
export async function saveCompanyDefaults(invoke: Invoke, company: EstimateCompany): Promise<void> {
  const calls: [string, Record<string, unknown>][] = TEXT_KEYS.map(([field, key]) => ['set_setting', { key, value: company[field] ?? '' }]);
  calls.push(['set_setting', { key: TAX_KEY, value: numberText(company.taxPercent) }]);
  if (company.logoPath) {
    const values = [company.logoPath, company.logoFileName || 'company-logo.png', company.logoMimeType || 'image/png', numberText(company.logoWidth), numberText(company.logoHeight)];
    LOGO_KEYS.forEach((key, i) => calls.push(['set_setting', { key, value: values[i] }]));
  } else {
    for (const key of LOGO_KEYS) calls.push(['delete_setting', { key }]);
    calls.push(['delete_company_logo', {}]);
  }
  for (const [command, args] of calls) await invoke(command, args);
}
