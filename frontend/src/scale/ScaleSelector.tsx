import * as Menu from '@radix-ui/react-dropdown-menu';
import { useAppStore } from '../store/appStore';
import { defaultPageScale, storedPageScale } from '../units/pageScale';
import { ARCHITECTURAL_SCALES, ENGINEERING_SCALES, METRIC_SCALES } from '../units/scalePresets';
import type { PageScale } from '../units/types';
import { Icon } from '../ui/icons';

const SECTIONS: readonly [string, readonly PageScale[]][] = [
  ['Architectural', ARCHITECTURAL_SCALES],
  ['Engineering', ENGINEERING_SCALES],
  ['Metric', METRIC_SCALES],
];

/** The current page's scale, with the presets and calibration to change it. */
export function ScaleSelector() {
  const pageId = useAppStore((s) => s.currentPageId);
  const hasProject = useAppStore((s) => s.currentProject !== null);
  const stored = useAppStore((s) => storedPageScale(s.currentProject, s.currentPageId));
  const system = useAppStore((s) => s.preferences.measurementSystem);
  const scale = stored ?? defaultPageScale(system);
  const isCalibrating = useAppStore((s) => s.isCalibrating);
  const highlighted = useAppStore((s) => s.highlightScaleSelector);
  const setPageScale = useAppStore((s) => s.setPageScale);
  const setIsCalibrating = useAppStore((s) => s.setIsCalibrating);
  const setHighlight = useAppStore((s) => s.setHighlightScaleSelector);

  if (!hasProject || pageId === null) {
    return (
      <button type="button" className="kv-button kv-button-outline kv-scale-button" disabled>
        No Page
      </button>
    );
  }
  // The chosen scale ends a calibration in progress, so that the next clicks draw rather than calibrate.
  const choose = (preset: PageScale) => {
    setPageScale(pageId, preset);
    setHighlight(false);
    if (isCalibrating) setIsCalibrating(false);
  };
  return (
    <Menu.Root>
      <Menu.Trigger asChild>
        <button
          type="button"
          data-testid="scale-selector"
          className={`kv-button kv-scale-button ${isCalibrating ? 'kv-button-destructive' : 'kv-button-outline'} ${highlighted ? 'kv-pulse-ring' : ''}`}
        >
          <Icon name="ruler" size={15} />
          <span>{isCalibrating ? 'Calibrating...' : scale.name}</span>
        </button>
      </Menu.Trigger>
      <Menu.Portal>
        <Menu.Content className="kv-menu kv-scale-menu" align="end" sideOffset={6}>
          <Menu.Label className="kv-menu-label">Manual Calibration</Menu.Label>
          <Menu.Item
            className="kv-menu-item"
            onSelect={() => {
              setIsCalibrating(true);
              setHighlight(false);
            }}
          >
            Calibrate Scale
          </Menu.Item>
          {SECTIONS.map(([label, presets]) => (
            <Menu.Group key={label}>
              <Menu.Separator className="kv-menu-separator" />
              <Menu.Label className="kv-menu-label">{label}</Menu.Label>
              {presets.map((preset) => (
                <Menu.Item key={preset.id} className={`kv-menu-item ${preset.id === scale.id ? 'kv-menu-item-current' : ''}`} onSelect={() => choose(preset)}>
                  {preset.name}
                </Menu.Item>
              ))}
            </Menu.Group>
          ))}
        </Menu.Content>
      </Menu.Portal>
    </Menu.Root>
  );
}
