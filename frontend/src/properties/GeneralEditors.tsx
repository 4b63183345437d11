// The "General" tab of each markup type.
import { useState, type ReactNode } from 'react';
import { ChoiceButtons, DraftField, Section, SliderField, Switch, UnitSelect } from './fields';
import { FormulaEditor } from './FormulaEditor';
import { clamp, parsedNumber, shownInteger, symbolFeetFromEntry } from './panelValues';
import { ColorSection, LabelStyleSection, LineThicknessSection, LineTypeSection, TransparencySection, type EditorProps } from './StyleSections';
import { MEASUREMENT_UNITS } from './unitChoices';
import { panelVariables } from './VariableList';
import { METRES_PER_FOOT } from '../units/constants';

export interface GeneralProps extends EditorProps {
  type: string;
  qty: number;
  metric: boolean;
  calibrated: boolean;
}

const text = (v: unknown, fallback = '') => (typeof v === 'string' ? v : fallback);
const num = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);
const MEASUREMENT_ALPHA: Record<string, number> = { area: 0.4, linear: 0.8, segment: 0.8 };

function Tabs({ tabs }: { tabs: readonly (readonly [string, () => ReactNode])[] }) {
  const [current, setCurrent] = useState(tabs[0][0]);
  const body = tabs.find(([name]) => name === current) ?? tabs[0];
  return (
    <div className="kv-tabs">
      <div role="tablist" className="kv-tab-list">
        {tabs.map(([name]) => (
          <button key={name} type="button" role="tab" aria-selected={name === body[0]} className="kv-tab" onClick={() => setCurrent(name)}>
            {name}
          </button>
        ))}
      </div>
      <div role="tabpanel">{body[1]()}</div>
    </div>
  );
}

/** Name, group, unit price, waste and mark-up: the fields measurements and counts share. */
function PricingFields({ p, write, unitField }: EditorProps & { unitField: ReactNode }) {
  return (
    <>
      <DraftField label="Name" value={text(p.name)} onCommit={(name) => write({ name })} />
      <DraftField label="Group" value={text(p.group)} placeholder="Ungrouped" onCommit={(group) => write({ group })} />
      {unitField}
      <DraftField label="Unit Price ($)" type="number" min={0} step={0.01} value={String(num(p.unitCost))} onCommit={(t) => write({ unitCost: parsedNumber(t, 0) })} />
      <DraftField label="Waste %" type="number" min={0} step={0.1} value={String(num(p.wastePercent))} onCommit={(t) => write({ wastePercent: parsedNumber(t, 0) })} />
      <DraftField label="Markup %" type="number" min={0} step={0.1} value={String(num(p.markupPercent))} onCommit={(t) => write({ markupPercent: parsedNumber(t, 0) })} />
    </>
  );
}

export function MeasurementEditor(props: GeneralProps) {
  const { p, write, type, qty } = props;
  const unit = text(p.unit);
  return (
    <Tabs
      tabs={[
        [
          'Properties',
          () => (
            <>
              <PricingFields p={p} write={write} unitField={<UnitSelect label="Unit" value={unit} units={MEASUREMENT_UNITS} onChange={(u) => write({ unit: u })} />} />
              <FormulaEditor formula={text(p.formula)} variables={panelVariables(p)} qty={qty} unit={unit} onChange={(formula) => write({ formula })} />
            </>
          ),
        ],
        [
          'Style',
          () => (
            <>
              <ColorSection p={p} write={write} fallback="#3b82f6" />
              <TransparencySection p={p} write={write} fallback={MEASUREMENT_ALPHA[type] ?? 0.8} />
              <LineThicknessSection p={p} write={write} metric={props.metric} calibrated={props.calibrated} />
              <LineTypeSection p={p} write={write} />
              <Section title="Labels">
                {type === 'area' ? (
                  <>
                    <Switch label="Area" checked={p.showLabel !== false} onChange={(showLabel) => write({ showLabel })} />
                    <Switch label="Edge lengths" checked={p.showEdgeLengths === true} onChange={(showEdgeLengths) => write({ showEdgeLengths })} />
                    <Switch label="Width / height" checked={p.showBoundingBox === true} onChange={(showBoundingBox) => write({ showBoundingBox })} />
                  </>
                ) : (
                  <Switch label="Show Length" checked={p.showLengthLabel === true} onChange={(showLengthLabel) => write({ showLengthLabel })} />
                )}
              </Section>
              <LabelStyleSection p={p} write={write} defaultSize={22} />
            </>
          ),
        ],
      ]}
    />
  );
}

export function CountEditor(props: GeneralProps) {
  const { p, write, qty, metric } = props;
  const unitName = metric ? 'm' : 'ft';
  const shownFeet = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? String(metric ? v * METRES_PER_FOOT : v) : '');
  const placeholder = (metric ? METRES_PER_FOOT : 1).toFixed(2);
  return (
    <Tabs
      tabs={[
        [
          'Properties',
          () => (
            <>
              <PricingFields p={p} write={write} unitField={<DraftField label="Unit" value={text(p.unit)} placeholder="ea" onCommit={(unit) => write({ unit })} />} />
              <Section title="Custom Dimensions">
                <Switch label="Custom size" checked={p.useCustomSize === true} onChange={(useCustomSize) => write({ useCustomSize })} />
                {p.useCustomSize === true && (
                  <>
                    <DraftField label={`Width (${unitName})`} type="number" min={0.01} step={0.1} placeholder={placeholder} value={shownFeet(p.symbolWidth)} onCommit={(t) => write({ symbolWidth: symbolFeetFromEntry(t, metric) })} />
                    <DraftField label={`Height (${unitName})`} type="number" min={0.01} step={0.1} placeholder={placeholder} value={shownFeet(p.symbolHeight)} onCommit={(t) => write({ symbolHeight: symbolFeetFromEntry(t, metric) })} />
                    <p className="kv-hint">Real-world dimensions. Scales with the plan like measurements.</p>
                  </>
                )}
              </Section>
              <FormulaEditor formula={text(p.formula)} variables={panelVariables(p)} qty={qty} unit={text(p.unit, 'ea') || 'ea'} onChange={(formula) => write({ formula })} />
            </>
          ),
        ],
        [
          'Style',
          () => (
            <>
              <ColorSection p={p} write={write} fallback="#3b82f6" />
              <TransparencySection p={p} write={write} fallback={1} />
              <Section title="Sign / Shape">
                <Switch label="Scale on zoom" checked={p.scaleWithZoom !== false} onChange={(scaleWithZoom) => write({ scaleWithZoom })} />
                <ChoiceButtons
                  label="Shape"
                  options={[
                    ['circle', 'Circle'],
                    ['square', 'Square'],
                    ['triangle', 'Triangle'],
                  ]}
                  value={p.shape}
                  onChange={(shape) => write({ shape })}
                />
              </Section>
              <SliderField label="Symbol Size" value={shownInteger(p.symbolSize, 20, 5, 100)} min={5} max={100} step={1} badge={(v) => String(v)} onCommit={(v) => write({ symbolSize: Math.round(v) })} />
              <LabelStyleSection p={p} write={write} defaultSize={12} />
            </>
          ),
        ],
      ]}
    />
  );
}

export function NoteEditor({ p, write }: GeneralProps) {
  return (
    <Tabs
      tabs={[
        ['Properties', () => <DraftField label="Content" multiline value={text(p.text)} onCommit={(t) => write({ text: t })} />],
        [
          'Style',
          () => (
            <>
              <LabelStyleSection p={p} write={write} defaultSize={shownInteger(p.fontSize, 14, 8, 36)} />
              <ColorSection p={p} write={write} title="Arrow Color" fallback="#000000" />
            </>
          ),
        ],
      ]}
    />
  );
}

export function StrokeEditor(props: GeneralProps & { color: string; alpha: number }) {
  return (
    <>
      <ColorSection p={props.p} write={props.write} fallback={props.color} />
      <TransparencySection p={props.p} write={props.write} fallback={props.alpha} />
      <LineThicknessSection p={props.p} write={props.write} metric={props.metric} calibrated={props.calibrated} />
      <LineTypeSection p={props.p} write={props.write} />
    </>
  );
}

export function LegendEditor({ p, write }: GeneralProps) {
  const opacity = clamp(typeof p.alpha === 'number' && Number.isFinite(p.alpha) ? p.alpha : 0.9, 0.1, 1);
  return (
    <Tabs
      tabs={[
        [
          'Properties',
          () => (
            <>
              <DraftField label="Title" value={text(p.title, 'Legend')} onCommit={(title) => write({ title })} />
              <Switch label="Show title" checked={p.showTitle !== false} onChange={(showTitle) => write({ showTitle })} />
            </>
          ),
        ],
        [
          'Style',
          () => (
            <>
              <ColorSection p={{ color: text(p.backgroundColor, '#ffff00') }} write={(patch) => write({ backgroundColor: patch.color })} title="Background Color" fallback="#ffff00" />
              <SliderField label="Background Opacity" value={opacity} min={0.1} max={1} step={0.05} badge={(v) => `${Math.round(v * 100)}%`} onCommit={(alpha) => write({ alpha })} />
              <ColorSection p={{ color: text(p.labelColor) || text(p.color, '#000000') }} write={(patch) => write({ labelColor: patch.color })} title="Text Color" fallback="#000000" />
              <LabelStyleSection p={p} write={write} defaultSize={shownInteger(p.fontSize, 12, 8, 36)} withColor={false} />
            </>
          ),
        ],
      ]}
    />
  );
}
