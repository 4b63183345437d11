// The top bar's left buttons after Save (projects, search, help, theme) and its toggle group
// (legend, snapping, monochrome, page comparison, PDF export). Buttons whose panel is not part of
// this window yet stay disabled.
import { setHelpGuideOpen } from '../help/helpState';
import { findLegendMarkup } from '../markups/legend';
import { markupPageKey } from '../markups/types';
import { useAppStore } from '../store/appStore';
import { useTheme } from '../theme/ThemeProvider';
import { monochromeToggleTooltip, snapToggleTooltip, TOP_BAR_TEXTS } from '../tools/topBarTexts';
import { Icon, type IconName } from '../ui/icons';
import { Tip } from '../ui/Tip';

function IconButton({ label, icon, onClick, pressed, disabled }: { label: string; icon: IconName; onClick?: () => void; pressed?: boolean; disabled?: boolean }) {
  return (
    <Tip label={label} side="bottom">
      <button type="button" aria-label={label} aria-pressed={pressed} disabled={disabled || !onClick} className="kv-tool-button" onClick={onClick}>
        <Icon name={icon} />
      </button>
    </Tip>
  );
}

export function TopBarLeftButtons() {
  const { resolvedTheme, setTheme } = useTheme();
  return (
    <>
      <IconButton label={TOP_BAR_TEXTS.projects} icon="folder" />
      <IconButton label={TOP_BAR_TEXTS.search} icon="search" />
      <IconButton label={TOP_BAR_TEXTS.helpGuide} icon="help" onClick={() => setHelpGuideOpen(true)} />
      <IconButton label={TOP_BAR_TEXTS.toggleTheme} icon={resolvedTheme === 'dark' ? 'sun' : 'moon'} onClick={() => setTheme(resolvedTheme === 'dark' ? 'light' : 'dark')} />
    </>
  );
}

export function TopBarToggles() {
  const hasProject = useAppStore((s) => s.currentProject !== null);
  const hasPage = useAppStore((s) => s.currentPageId !== null);
  const hasLegend = useAppStore((s) => findLegendMarkup(s.currentProject?.markups[markupPageKey(s.currentPageId)] ?? []) !== undefined);
  const snap = useAppStore((s) => s.preferences.snapEnabled);
  const monochrome = useAppStore((s) => s.preferences.pdfMonochrome);
  const toggleLegend = useAppStore((s) => s.toggleLegend);
  const toggleSnap = useAppStore((s) => s.toggleSnapEnabled);
  const toggleMonochrome = useAppStore((s) => s.togglePdfMonochrome);
  return (
    <div className="kv-topbar-group" role="toolbar" aria-label="Toggles">
      <IconButton label={TOP_BAR_TEXTS.toggleLegend} icon="legend" pressed={hasLegend} disabled={!hasProject} onClick={toggleLegend} />
      <IconButton label={snapToggleTooltip(snap)} icon="magnet" pressed={snap} onClick={toggleSnap} />
      <IconButton label={monochromeToggleTooltip(monochrome)} icon="contrast" pressed={monochrome} disabled={!hasProject || !hasPage} onClick={toggleMonochrome} />
      <IconButton label={TOP_BAR_TEXTS.comparePages} icon="compare" />
      <IconButton label={TOP_BAR_TEXTS.exportPdf} icon="exportPdf" />
    </div>
  );
}
