// Style sections shared by the editors: transparency, line thickness and type, label style.
import type { MarkupProperties } from '../markups/types';
import { ColorPalette } from './ColorPalette';
import { ChoiceButtons, DraftField, Section, SliderField, Switch } from './fields';
import { alphaPercent, clamp, lineTypeOf, shownInteger, thicknessFeetFromEntry, thicknessShown } from './panelValues';

export interface EditorProps {
  p: MarkupProperties;
  write: (patch: MarkupProperties) => void;
}

const text = (v: unknown, fallback = '') => (typeof v === 'string' ? v : fallback);

export function ColorSection({ p, write, title = 'Color', fallback }: EditorProps & { title?: string; fallback: string }) {
  return (
    <Section title={title}>
      <ColorPalette value={text(p.color, fallback) || fallback} onChange={(color) => write({ color })} />
    </Section>
  );
}

export function TransparencySection({ p, write, fallback }: EditorProps & { fallback: number }) {
  return (
    <Section title="Transparency">
      <SliderField label="Transparency" value={alphaPercent(p.alpha, fallback)} min={0} max={100} step={1} badge={(v) => `${v}%`} onCommit={(v) => write({ alpha: clamp(v, 0, 100) / 100 })} />
    </Section>
  );
}

export function LineThicknessSection({ p, write, metric, calibrated }: EditorProps & { metric: boolean; calibrated: boolean }) {
  const realWorld = p.realWorldThickness === true;
  const thickness = p.lineThickness ?? p.thickness;
  return (
    <Section title="Line Thickness">
      <Switch label="Scale with drawing" checked={realWorld} onChange={(on) => write({ realWorldThickness: on })} />
      {realWorld ? (
        <>
          <DraftField
            label={`Thickness (${metric ? 'm' : 'ft'})`}
            type="number"
            min={0.01}
            step={metric ? 0.01 : 0.1}
            value={thicknessShown(p.lineThicknessFt, metric)}
            onCommit={(t) => write({ lineThicknessFt: thicknessFeetFromEntry(t, metric) })}
          />
          <span className="kv-badge">{`${thicknessShown(p.lineThicknessFt, metric)} ${metric ? 'm' : 'ft'}`}</span>
          {!calibrated && <p className="kv-hint">Calibrate the page scale for accurate real-world thickness.</p>}
        </>
      ) : (
        <SliderField label="Line Thickness" value={shownInteger(thickness, 2, 1, 50)} min={1} max={50} step={1} badge={(v) => `${v}px`} onCommit={(v) => write({ lineThickness: Math.round(v) })} />
      )}
    </Section>
  );
}

export function LineTypeSection({ p, write }: EditorProps) {
  return (
    <Section title="Line Type">
      <ChoiceButtons
        label="Line Type"
        options={[
          ['solid', 'Solid'],
          ['dashed', 'Dashed'],
          ['dotted', 'Dotted'],
        ]}
        value={lineTypeOf(p.lineType)}
        onChange={(lineType) => write({ lineType })}
      />
    </Section>
  );
}

export function LabelStyleSection({ p, write, defaultSize, withColor = true }: EditorProps & { defaultSize: number; withColor?: boolean }) {
  const labelColor = text(p.labelColor);
  return (
    <Section title="Label Style">
      <SliderField label="Font size" value={shownInteger(p.labelFontSize, defaultSize, 8, 36)} min={8} max={36} step={1} badge={(v) => `${v}px`} onCommit={(v) => write({ labelFontSize: Math.round(v) })} />
      {withColor &&
        (labelColor === '' ? (
          <div className="kv-row">
            <span className="kv-hint">Auto (theme-adaptive)</span>
            <button type="button" className="kv-button kv-button-outline" onClick={() => write({ labelColor: '#000000' })}>
              Pick a custom color
            </button>
          </div>
        ) : (
          <div className="kv-row">
            <ColorPalette value={labelColor} onChange={(c) => write({ labelColor: c })} />
            <button type="button" className="kv-button kv-button-ghost" onClick={() => write({ labelColor: '' })}>
              Auto
            </button>
          </div>
        ))}
      <Switch label="Bold" checked={p.labelBold === true} onChange={(on) => write({ labelBold: on })} />
    </Section>
  );
}
