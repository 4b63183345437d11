// Counts the window's focused seconds and reports them as the signed-in user's usage time.
import { useEffect } from 'react';
import { useBackend } from '../identity/IdentityProvider';
import { os } from '../shell';
import { BEACON_PATH, REPORT_MS, TICK_MS, UsageCounter, usagePlatform } from './UsageCounter';

export function UsageTelemetry() {
  const backend = useBackend();
  useEffect(() => {
    const counter = new UsageCounter(document.hasFocus(), (r) => backend.mutation('telemetry.logUsage', { ...r }));
    os.platform().then(
      (p) => (counter.platform = usagePlatform(p, navigator.userAgent)),
      () => (counter.platform = usagePlatform(null, navigator.userAgent)),
    );
    const onFocus = () => counter.setFocused(true);
    const onBlur = () => counter.setFocused(false);
    const onUnload = () => {
      const body = counter.beaconBody();
      if (body) navigator.sendBeacon?.(BEACON_PATH, body);
    };
    window.addEventListener('focus', onFocus);
    window.addEventListener('blur', onBlur);
    window.addEventListener('pagehide', onUnload);
    const tick = setInterval(() => counter.tick(), TICK_MS);
    const report = setInterval(() => void counter.report(), REPORT_MS);
    return () => {
      clearInterval(tick);
      clearInterval(report);
      window.removeEventListener('focus', onFocus);
      window.removeEventListener('blur', onBlur);
      window.removeEventListener('pagehide', onUnload);
      void counter.report();
    };
  }, [backend]);
  return null;
}
