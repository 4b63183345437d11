// Focused seconds of this window, reported to the backend every half hour and when the window's
// root goes away; a failed report keeps its seconds for the next one.
export type UsagePlatform = 'mac' | 'linux' | 'windows';

export interface UsageReport {
  addSeconds: number;
  platform: UsagePlatform;
}

export const TICK_MS = 1000;
export const REPORT_MS = 1_800_000;
export const BEACON_PATH = '/api/usage-beacon';

export function usagePlatform(osPlatform: string | null, userAgent: string): UsagePlatform {
  if (osPlatform !== null) return osPlatform === 'macos' ? 'mac' : osPlatform === 'linux' ? 'linux' : 'windows';
  const ua = userAgent.toLowerCase();
  return ua.includes('mac') ? 'mac' : ua.includes('linux') ? 'linux' : 'windows';
}

export class UsageCounter {
  private seconds = 0;
  platform: UsagePlatform = 'windows';

  constructor(private focused: boolean, private readonly send: (r: UsageReport) => Promise<unknown>) {}

  setFocused(focused: boolean): void {
    this.focused = focused;
  }

  tick(): void {
    if (this.focused) this.seconds += 1;
  }

  get unreported(): number {
    return this.seconds;
  }

  async report(): Promise<void> {
    if (this.seconds <= 0) return;
    const s = this.seconds;
    this.seconds = 0;
    try {
      await this.send({ addSeconds: s, platform: this.platform });
    } catch (error) {
      console.error('Failed to log usage:', error);
      this.seconds += s;
    }
  }

  /** The unload report's body, or null with nothing to report; the counter is kept. */
  beaconBody(): string | null {
    return this.seconds > 0 ? JSON.stringify({ addSeconds: this.seconds, platform: this.platform }) : null;
  }
}
