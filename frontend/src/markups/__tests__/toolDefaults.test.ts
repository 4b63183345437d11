import { describe, expect, it } from 'vitest';
import { MEASUREMENT_DEFAULTS, buildToolDefaults, updateToolDefault, withMeasurementSystem } from '../toolDefaults';

describe('tool defaults', () => {
  it.each([
    ['imperial', 'ft', 'ft²'],
    ['metric', 'm', 'm²'],
  ] as const)('%s: measuring tools start with the common defaults and their own name, colour and unit', (system, length, area) => {
    const defaults = buildToolDefaults(system);
    expect(defaults.segment).toEqual({ ...MEASUREMENT_DEFAULTS, name: 'Segment measurement', color: '#ef4444', unit: length });
    expect(defaults.linear).toEqual({ ...MEASUREMENT_DEFAULTS, name: 'Linear measurement', color: '#ef4444', unit: length });
    expect(defaults.area).toEqual({ ...MEASUREMENT_DEFAULTS, name: 'Area', color: '#3b82f6', unit: area });
    expect(defaults.ruler).toEqual({ ...MEASUREMENT_DEFAULTS, name: 'Measurement', color: '#ef4444', unit: length });
  });

  it('the other tools have their own sets', () => {
    const defaults = buildToolDefaults('imperial');
    expect(defaults.count).toEqual({
      name: 'Count', count: 0, shape: 'circle', symbolSize: 20, scaleWithZoom: true, useCustomSize: false,
      symbolWidth: 1, symbolHeight: 1, color: '#10b981', group: '', unitCost: 0, unit: 'ea',
    });
    expect(defaults.note).toEqual({ text: '', fontSize: 14, color: '#f59e0b' });
    expect(defaults.draw).toEqual({
      thickness: 2, lineThickness: 2, realWorldThickness: false, lineThicknessFt: 0.5, lineType: 'solid', color: '#000000',
    });
    expect(defaults.highlight).toEqual({
      name: 'Highlight', color: '#ffff00', alpha: 0.5, lineThickness: 2, realWorldThickness: false, lineThicknessFt: 0.5, lineType: 'solid',
    });
    expect(defaults.legend).toEqual({
      title: 'Legend', showTitle: true, fontSize: 12, color: '#000000', backgroundColor: '#ffff00', alpha: 0.9,
    });
    expect([defaults.select, defaults.vision_select]).toEqual([{}, {}]);
  });

  it('no two tools share a list, so editing one markup\'s variables touches no other', () => {
    const defaults = buildToolDefaults('imperial');
    expect(defaults.segment.variables).not.toBe(defaults.linear.variables);
    expect(defaults.area.subItems).not.toBe(MEASUREMENT_DEFAULTS.subItems);
  });

  it('updateToolDefault merges into one tool and changes nothing else', () => {
    const before = buildToolDefaults('imperial');
    const after = updateToolDefault(before, 'area', { color: '#000000', group: 'Floors' });
    expect(after.area).toEqual({ ...before.area, color: '#000000', group: 'Floors' });
    expect(after.linear).toBe(before.linear);
    expect(before.area.color).toBe('#3b82f6');
  });

  it('switching the measurement system moves segment, linear and area units, not the ruler\'s', () => {
    const metric = withMeasurementSystem(updateToolDefault(buildToolDefaults('imperial'), 'area', { name: 'Slab' }), 'metric');
    expect([metric.segment.unit, metric.linear.unit, metric.area.unit, metric.ruler.unit]).toEqual(['m', 'm', 'm²', 'ft']);
    expect(metric.area.name).toBe('Slab');
  });
});
