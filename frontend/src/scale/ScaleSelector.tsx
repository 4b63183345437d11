// The current page's scale in the top bar; its menu of presets and calibration (ScaleMenu) loads
// after the first frame.
import type { ComponentProps } from 'react';
import { laterMenu } from '../app/laterMenu';
import { useAppStore } from '../store/appStore';
import { defaultPageScale, storedPageScale } from '../units/pageScale';
import type { PageScale } from '../units/types';
import { Icon } from '../ui/icons';

/** What the selector's button shows for the current page. */
export interface ScaleShown {
  pageId: string;
  scale: PageScale;
  isCalibrating: boolean;
  highlighted: boolean;
}

/** The selector's button: the menu's trigger, and its stand-in until the menu's code is here. */
export function ScaleButton({ shown, ...button }: { shown: ScaleShown } & ComponentProps<'button'>) {
  return (
    <button
      type="button"
      data-testid="scale-selector"
      className={`kv-button kv-scale-button ${shown.isCalibrating ? 'kv-button-destructive' : 'kv-button-outline'} ${shown.highlighted ? 'kv-pulse-ring' : ''}`}
      {...button}
    >
      <Icon name="ruler" size={15} />
      <span>{shown.isCalibrating ? 'Calibrating...' : shown.scale.name}</span>
    </button>
  );
}

const ScaleMenu = laterMenu<{ shown: ScaleShown }>(
  () => import('./ScaleMenu').then((m) => m.ScaleMenu),
  ({ shown, standIn }) => <ScaleButton shown={shown} {...standIn} />,
);

/** The current page's scale, with the presets and calibration to change it. */
export function ScaleSelector() {
  const pageId = useAppStore((s) => s.currentPageId);
  const hasProject = useAppStore((s) => s.currentProject !== null);
  const stored = useAppStore((s) => storedPageScale(s.currentProject, s.currentPageId));
  const system = useAppStore((s) => s.preferences.measurementSystem);
  const isCalibrating = useAppStore((s) => s.isCalibrating);
  const highlighted = useAppStore((s) => s.highlightScaleSelector);

  if (!hasProject || pageId === null) {
    return (
      <button type="button" className="kv-button kv-button-outline kv-scale-button" disabled>
        No Page
      </button>
    );
  }
  return <ScaleMenu shown={{ pageId, scale: stored ?? defaultPageScale(system), isCalibrating, highlighted }} />;
}
