// The wizard's job details: fresh at each opening, then overlaid with what the project keeps.
import { localDateText } from '../estimate-output/estimateData';
import { proposedFileName } from '../project/proposedFileName';
import type { JobInfo } from '../project/types';

export function newJobState(saved: JobInfo | undefined, random: () => number = Math.random, now: Date = new Date()): JobInfo {
  const fresh: JobInfo = {
    estimateNumber: `EST-${Math.floor(random() * 10000)}`,
    date: localDateText(now),
    clientName: '',
    clientCompany: '',
    clientAddress: '',
    clientCity: '',
    clientState: '',
    clientZip: '',
    clientPhone: '',
    description: '',
    notes: '',
    includeTax: false,
    includeSubItems: false,
    validFor: 'Valid for 30 days',
  };
  if (!saved) return fresh;
  return { ...fresh, ...saved, includeTax: saved.includeTax ?? false, includeSubItems: saved.includeSubItems ?? false };
}

/** "Estimate-EST-42.pdf" */
export function estimateFileName(job: JobInfo, extension: 'pdf' | 'xlsx'): string {
  return proposedFileName(`Estimate-${job.estimateNumber}`, `.${extension}`);
}
