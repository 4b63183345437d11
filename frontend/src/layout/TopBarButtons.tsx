// The top bar's left buttons after Save (projects, search, help, theme), its toggle group
// (legend, snapping, monochrome, page comparison, PDF export) and the open search field. Buttons
// whose panel is not part of this window yet stay disabled. Where the bar is too narrow for them,
// one "More" menu holds the same entries, so the tools and the scale keep their room.
import type { ComponentProps } from 'react';
import { laterMenu } from '../app/laterMenu';
import { setHelpGuideOpen } from '../help/helpState';
import { findLegendMarkup } from '../markups/legend';
import { SearchField, useSearchShortcut } from '../search/SearchButton';
import { useSearchOpen, setSearchOpen } from '../search/searchOpen';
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

export interface BarEntry {
  label: string;
  icon: IconName;
  onClick?: () => void;
  pressed?: boolean;
  disabled?: boolean;
}

function useLeftEntries(): BarEntry[] {
  const { resolvedTheme, setTheme } = useTheme();
  const showWelcome = useAppStore((s) => s.setShowWelcomeModal);
  const hasProject = useAppStore((s) => s.currentProject !== null);
  return [
    { label: TOP_BAR_TEXTS.projects, icon: 'folder', onClick: () => showWelcome(true) },
    { label: TOP_BAR_TEXTS.search, icon: 'search', disabled: !hasProject, onClick: () => setSearchOpen(true) },
    { label: TOP_BAR_TEXTS.helpGuide, icon: 'help', onClick: () => setHelpGuideOpen(true) },
    { label: TOP_BAR_TEXTS.toggleTheme, icon: resolvedTheme === 'dark' ? 'sun' : 'moon', onClick: () => setTheme(resolvedTheme === 'dark' ? 'light' : 'dark') },
  ];
}

function useToggleEntries(): BarEntry[] {
  const hasProject = useAppStore((s) => s.currentProject !== null);
  const hasPage = useAppStore((s) => s.currentPageId !== null);
  const hasLegend = useAppStore((s) => findLegendMarkup(s.currentProject?.markups[markupPageKey(s.currentPageId)] ?? []) !== undefined);
  const snap = useAppStore((s) => s.preferences.snapEnabled);
  const monochrome = useAppStore((s) => s.preferences.pdfMonochrome);
  const toggleLegend = useAppStore((s) => s.toggleLegend);
  const toggleSnap = useAppStore((s) => s.toggleSnapEnabled);
  const toggleMonochrome = useAppStore((s) => s.togglePdfMonochrome);
  const openExport = useAppStore((s) => s.openExportDialog);
  const comparing = useAppStore((s) => s.compare.active);
  const startCompare = useAppStore((s) => s.startCompare);
  const stopCompare = useAppStore((s) => s.stopCompare);
  return [
    { label: TOP_BAR_TEXTS.toggleLegend, icon: 'legend', pressed: hasLegend, disabled: !hasProject, onClick: toggleLegend },
    { label: snapToggleTooltip(snap), icon: 'magnet', pressed: snap, onClick: toggleSnap },
    { label: monochromeToggleTooltip(monochrome), icon: 'contrast', pressed: monochrome, disabled: !hasProject || !hasPage, onClick: toggleMonochrome },
    { label: TOP_BAR_TEXTS.comparePages, icon: 'compare', pressed: comparing, disabled: !hasProject || !hasPage, onClick: () => (comparing ? stopCompare() : startCompare()) },
    { label: TOP_BAR_TEXTS.exportPdf, icon: 'exportPdf', disabled: !hasProject, onClick: openExport },
  ];
}

/**
 * The "More" button where the bar is narrow (or where tool buttons left it): its menu's trigger,
 * and its stand-in until the menu's code is here.
 */
export function MoreButton({ toolsLeft, ...props }: ComponentProps<'button'> & { toolsLeft: boolean }) {
  return (
    <button type="button" aria-label="More" className={`kv-tool-button${toolsLeft ? '' : ' kv-topbar-narrow'}`} {...props}>
      <Icon name="more" />
    </button>
  );
}

/** The menu's entries: the tool buttons that left the bar, then those that stand in it only where it is wide. */
export interface MoreEntries {
  tools: BarEntry[];
  narrowOnly: BarEntry[];
}

const MoreMenu = laterMenu<{ entries: MoreEntries }>(
  () => import('./MoreMenu').then((m) => m.MoreMenu),
  ({ standIn, entries }) => <MoreButton toolsLeft={entries.tools.length > 0} {...standIn} />,
);

const buttons = (entries: BarEntry[]) => entries.map((e) => <IconButton key={e.icon + e.label} {...e} />);

export function TopBarLeftButtons() {
  const entries = useLeftEntries();
  const searching = useSearchOpen();
  useSearchShortcut();
  // While the search field is open (at the end of the bar, TopBarSearch) its button is not shown.
  return (
    <>
      {entries
        .filter((e) => !(searching && e.label === TOP_BAR_TEXTS.search))
        .map((e) => (
          <span key={e.icon + e.label} className="kv-topbar-wide">
            <IconButton {...e} />
          </span>
        ))}
    </>
  );
}

/**
 * The open search field, last in the bar: where the bar wraps it takes the second row, so the
 * list of its matches drops over the page and not over the tool buttons.
 */
export function TopBarSearch() {
  const searching = useSearchOpen();
  return searching ? (
    <div className="kv-topbar-group" data-topbar-search="">
      <SearchField />
    </div>
  ) : null;
}

/** The toggle group and the "More" menu, which also holds `overflow`, the tool buttons that left the bar. */
export function TopBarToggles({ overflow }: { overflow: BarEntry[] }) {
  const left = useLeftEntries();
  const toggles = useToggleEntries();
  return (
    <>
      <div className="kv-topbar-group kv-topbar-wide" role="toolbar" aria-label="Toggles">
        {buttons(toggles)}
      </div>
      <MoreMenu entries={{ tools: overflow, narrowOnly: [...left, ...toggles] }} />
    </>
  );
}
