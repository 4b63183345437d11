// What the user reads when an estimate output fails.
export function exportErrorMessage(error: unknown, format: 'pdf' | 'xlsx'): string {
  const s = typeof error === 'string' ? error : error instanceof Error ? error.message : String(error);
  const head = s.slice(0, 500);
  if (s.includes('Typst compile failed')) return head;
  if (s.includes('compile')) return `PDF generation failed: ${head}`;
  if (s.includes('permission') || s.includes('access') || s.includes('denied')) return 'Cannot write file — it may be open in another program.';
  return `Failed to generate ${format.toUpperCase()}: ${head}`;
}
