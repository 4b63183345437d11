import * as Menu from '@radix-ui/react-dropdown-menu';
import { setAboutOpen, setHelpGuideOpen } from '../help/helpState';
import { useAppStore } from '../store/appStore';
import { useTheme } from '../theme/ThemeProvider';
import type { Theme } from '../theme/theme';
import type { MenuStart } from '../app/laterMenu';
import { MenuFrame } from '../ui/MenuFrame';
import { SettingsButton } from './SettingsButton';

const capitalised = (t: string) => t.charAt(0).toUpperCase() + t.slice(1);

export function SettingsMenu({ start }: { start: MenuStart }) {
  const { theme, setTheme } = useTheme();
  const system = useAppStore((s) => s.preferences.measurementSystem);
  const monochrome = useAppStore((s) => s.preferences.pdfMonochrome);
  const setMeasurementSystem = useAppStore((s) => s.setMeasurementSystem);
  const togglePdfMonochrome = useAppStore((s) => s.togglePdfMonochrome);
  const setShowOrganizationModal = useAppStore((s) => s.setShowOrganizationModal);

  return (
    <MenuFrame start={start} trigger={<SettingsButton />} tip={{ label: 'Settings' }} side="right" align="end" sideOffset={8} className="kv-menu">
      <Menu.Label className="kv-menu-label">Settings</Menu.Label>
      <Menu.Sub>
        <Menu.SubTrigger className="kv-menu-item">Units: {system === 'metric' ? 'Metric' : 'Imperial'}</Menu.SubTrigger>
        <Menu.Portal>
          <Menu.SubContent className="kv-menu" sideOffset={4}>
            <Menu.RadioGroup value={system} onValueChange={(v) => setMeasurementSystem(v === 'metric' ? 'metric' : 'imperial')}>
              <Menu.RadioItem className="kv-menu-item" value="imperial">
                Imperial (ft, in)
              </Menu.RadioItem>
              <Menu.RadioItem className="kv-menu-item" value="metric">
                Metric (m, cm)
              </Menu.RadioItem>
            </Menu.RadioGroup>
          </Menu.SubContent>
        </Menu.Portal>
      </Menu.Sub>
      <Menu.Sub>
        <Menu.SubTrigger className="kv-menu-item">Theme: {theme ? capitalised(theme) : 'System'}</Menu.SubTrigger>
        <Menu.Portal>
          <Menu.SubContent className="kv-menu" sideOffset={4}>
            {(['light', 'dark', 'system'] as Theme[]).map((t) => (
              <Menu.CheckboxItem key={t} className="kv-menu-item" checked={theme === t} onCheckedChange={() => setTheme(t)}>
                <Menu.ItemIndicator className="kv-menu-tick">✓</Menu.ItemIndicator>
                {capitalised(t)}
              </Menu.CheckboxItem>
            ))}
          </Menu.SubContent>
        </Menu.Portal>
      </Menu.Sub>
      <Menu.CheckboxItem className="kv-menu-item" checked={monochrome} onCheckedChange={() => togglePdfMonochrome()}>
        <Menu.ItemIndicator className="kv-menu-tick">✓</Menu.ItemIndicator>
        Monochrome PDF
      </Menu.CheckboxItem>
      <Menu.Separator className="kv-menu-separator" />
      <Menu.Item className="kv-menu-item" onSelect={() => setShowOrganizationModal(true)}>
        Team &amp; Organization
      </Menu.Item>
      <Menu.Item className="kv-menu-item" onSelect={() => setHelpGuideOpen(true)}>
        Help Guide
      </Menu.Item>
      <Menu.Item className="kv-menu-item" onSelect={() => setAboutOpen(true)}>
        About Korvanel
      </Menu.Item>
    </MenuFrame>
  );
}
