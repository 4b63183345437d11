// The scale selector's menu: the presets, and calibration to set the scale by measuring.
import * as Menu from '@radix-ui/react-dropdown-menu';
import type { MenuStart } from '../app/laterMenu';
import { useAppStore } from '../store/appStore';
import { MenuFrame } from '../ui/MenuFrame';
import { ARCHITECTURAL_SCALES, ENGINEERING_SCALES, METRIC_SCALES } from '../units/scalePresets';
import type { PageScale } from '../units/types';
import { ScaleButton, type ScaleShown } from './ScaleSelector';

const SECTIONS: readonly [string, readonly PageScale[]][] = [
  ['Architectural', ARCHITECTURAL_SCALES],
  ['Engineering', ENGINEERING_SCALES],
  ['Metric', METRIC_SCALES],
];

export function ScaleMenu({ shown, start }: { shown: ScaleShown; start: MenuStart }) {
  const { pageId, scale, isCalibrating } = shown;
  const setPageScale = useAppStore((s) => s.setPageScale);
  const setIsCalibrating = useAppStore((s) => s.setIsCalibrating);
  const setHighlight = useAppStore((s) => s.setHighlightScaleSelector);
  // The chosen scale ends a calibration in progress, so that the next clicks draw rather than calibrate.
  const choose = (preset: PageScale) => {
    setPageScale(pageId, preset);
    setHighlight(false);
    if (isCalibrating) setIsCalibrating(false);
  };
  return (
    <MenuFrame start={start} trigger={<ScaleButton shown={shown} />} className="kv-menu kv-scale-menu" align="end" sideOffset={6}>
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
    </MenuFrame>
  );
}
