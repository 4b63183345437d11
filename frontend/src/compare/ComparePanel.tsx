// The floating compare panel over the page canvas: target page, opacity, layers and alignment.
import * as Slider from '@radix-ui/react-slider';
import type { PointerEvent } from 'react';
import { appStore, useAppStore } from '../store/appStore';
import { Button } from '../ui/Button';
import { Icon } from '../ui/icons';
import { comparablePages } from './comparePages';
import { completePairCount, type CompareState } from './compareState';
import './comparePanel.css';

const NUDGE = 5;

function pointsProgress(c: CompareState): string {
  if (c.pendingPoint) return `${c.pendingPoint.step === 'base' ? 'Base' : 'Overlay'} ${c.pendingPoint.index + 1}`;
  return `${completePairCount(c)}/3`;
}

function Spinner() {
  return (
    <svg width="14" height="14" viewBox="0 0 28 28" aria-hidden="true">
      <circle cx="14" cy="14" r="11" fill="none" stroke="currentColor" strokeWidth="3" strokeDasharray="52 18">
        <animateTransform attributeName="transform" type="rotate" from="0 14 14" to="360 14 14" dur="0.9s" repeatCount="indefinite" />
      </circle>
    </svg>
  );
}

export function ComparePanel({ loading }: { loading: boolean }) {
  const c = useAppStore((s) => s.compare);
  const project = useAppStore((s) => s.currentProject);
  const pageId = useAppStore((s) => s.currentPageId);
  const s = appStore.getState();
  if (!c.active || !project || !pageId) return null;
  const pages = comparablePages(project, pageId);
  const target = pages.find((p) => p.pageId === c.targetPageId);
  const mode = (label: string, m: CompareState['alignmentMode'], text = label) => (
    <Button variant="outline" aria-pressed={c.alignmentMode === m} onClick={() => s.setCompareAlignmentMode(m)}>
      {text}
    </Button>
  );
  const layer = (name: 'base' | 'overlay', label: string, colour: string, shown: boolean) => (
    <Button variant="ghost" aria-pressed={shown} aria-label={label} onClick={() => s.setCompareLayerVisibility(name, !shown)}>
      <span className="kv-compare-mark" style={{ background: colour }} /> {label} <Icon name={shown ? 'eye' : 'eyeOff'} size={14} />
    </Button>
  );
  const stop = (e: PointerEvent) => e.stopPropagation();
  return (
    <div className="kv-compare-panel" data-testid="compare-panel" onPointerDown={stop} onPointerUp={stop} onPointerMove={stop} onDoubleClick={(e) => e.stopPropagation()} onContextMenu={(e) => e.stopPropagation()}>
      <div className="kv-compare-header">
        <div>
          <div className="kv-compare-title">Compare</div>
          <div className="kv-compare-status" role="status">
            {loading ? (
              <>
                <Spinner /> Loading compare pages...
              </>
            ) : (
              (target?.label ?? 'Select page')
            )}
          </div>
        </div>
        <Button variant="outline" onClick={s.stopCompare}>
          Exit compare
        </Button>
      </div>
      {pages.length === 0 ? (
        <div className="kv-compare-hint">No other pages available.</div>
      ) : (
        <select aria-label="Compare page" value={target ? target.pageId : ''} onChange={(e) => s.setCompareTargetPage(e.target.value)}>
          <option value="" disabled>
            Select page
          </option>
          {pages.map((p) => (
            <option key={p.pageId} value={p.pageId}>
              {p.label}
            </option>
          ))}
        </select>
      )}
      <div className="kv-compare-row">
        <span>Opacity</span>
        <Slider.Root className="kv-slider" min={20} max={100} step={5} value={[Math.round(c.opacity * 100)]} onValueChange={([v]) => s.setCompareOpacity(v / 100)} aria-label="Opacity">
          <Slider.Track className="kv-slider-track">
            <Slider.Range className="kv-slider-range" />
          </Slider.Track>
          <Slider.Thumb className="kv-slider-thumb" aria-label="Opacity" />
        </Slider.Root>
        <span>{Math.round(c.opacity * 100)}%</span>
      </div>
      <div className="kv-compare-row">
        {layer('base', 'Base', '#2563eb', c.showBase)}
        {layer('overlay', 'Overlay', '#dc2626', c.showOverlay)}
      </div>
      <div className="kv-compare-row">
        {mode('Page align', 'page')}
        {mode('Move: hold Shift and drag', 'drag')}
        {mode('3-point', 'points', `3-point ${pointsProgress(c)}`)}
        <Button variant="outline" onClick={s.resetCompareAlignment}>
          Reset alignment
        </Button>
      </div>
      <div className="kv-compare-row">
        {(
          [
            ['Nudge left', 'collapse', -NUDGE, 0],
            ['Nudge up', 'collapse', 0, -NUDGE],
            ['Nudge down', 'expand', 0, NUDGE],
            ['Nudge right', 'expand', NUDGE, 0],
          ] as const
        ).map(([label, icon, x, y]) => (
          <Button key={label} variant="outline" aria-label={label} title={label} onClick={() => s.nudgeCompare({ x, y })}>
            <Icon name={icon} size={14} style={y ? { transform: 'rotate(90deg)' } : undefined} />
          </Button>
        ))}
        <span>
          x {Math.round(c.transform.tx)} · y {Math.round(c.transform.ty)}
        </span>
      </div>
      {c.alignmentMode === 'drag' && <div className="kv-compare-hint">Hold Shift while dragging on the canvas to move the red overlay.</div>}
    </div>
  );
}
