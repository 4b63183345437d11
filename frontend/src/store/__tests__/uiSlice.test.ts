import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { memoryStorage } from '../../persistence/storeFs';
import { formatFeetInches } from '../../units/formats';
import { convertLength } from '../../units/conversions';
import { ARCHITECTURAL_SCALES } from '../../units/scalePresets';
import { PREFERENCES_KEY } from '../preferences';
import { fakeStore } from './fakeStore';

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, 'log').mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('preferences', () => {
  it.each([
    ['zero thumbnail size and snap off', '{"thumbnailSize":0,"snapEnabled":false}', { thumbnailSize: 100, snapEnabled: false, measurementSystem: 'imperial' }],
    ['company info is not read back', '{"measurementSystem":"metric","companyInfo":{"name":"X"},"pdfMonochrome":"yes"}', { measurementSystem: 'metric', pdfMonochrome: false }],
    ['text that does not parse', '{oops', { measurementSystem: 'imperial', showHelpGuideOnStartup: true }],
  ])('load: %s', (_name, stored, expected) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const storage = memoryStorage();
    storage.setItem(PREFERENCES_KEY, stored);
    const prefs = fakeStore({ storage }).store.getState().preferences;
    expect(prefs).toMatchObject(expected);
    expect(prefs).not.toHaveProperty('companyInfo');
  });

  it('every setter writes the whole object; the measurement system changes the tool units', () => {
    const storage = memoryStorage();
    const { store } = fakeStore({ storage });
    store.getState().setMeasurementSystem('metric');
    store.getState().togglePdfMonochrome();
    expect(JSON.parse(storage.getItem(PREFERENCES_KEY)!)).toEqual({ ...store.getState().preferences, measurementSystem: 'metric', pdfMonochrome: true });
    const d = store.getState().toolDefaults;
    expect([d.segment.unit, d.linear.unit, d.area.unit, d.ruler.unit]).toEqual(['m', 'm', 'm²', 'ft']);
  });
});

describe('scales and the scale rule', () => {
  it('a page without a scale reads the default and blocks the area tool with the warning', () => {
    const { store } = fakeStore();
    store.getState().createProject('Job');
    store.getState().setCurrentPageId('doc:0');
    expect(store.getState().getPageScale('doc:0')).toMatchObject({ name: '1:1 (Default)', pixelsPerFoot: 1 });
    store.getState().setActiveTool('area');
    expect(store.getState()).toMatchObject({ activeTool: 'select', showScaleRequiredWarning: true });
    store.getState().setActiveTool('note');
    expect(store.getState().activeTool).toBe('note');
  });

  it('calibrating 540 world units as 10 feet makes 540 units read 10\' 0" and stores no undo step', () => {
    const { store, persistence } = fakeStore();
    const queued = vi.spyOn(persistence, 'queueSave');
    store.getState().createProject('Job');
    store.getState().calibratePage('doc:0', 540, 10, 'ft');
    const scale = store.getState().getPageScale('doc:0');
    expect(scale).toMatchObject({ id: 'custom', name: 'Custom Calibration', pixelsPerFoot: 54, displayUnit: 'ft' });
    expect(formatFeetInches(convertLength(540, 'ft', scale.pixelsPerFoot))).toBe(`10' 0"`);
    expect(store.getState().history.past).toEqual([]);
    expect(queued).toHaveBeenCalledTimes(2);
    store.getState().setActiveTool('area');
    expect(store.getState().activeTool).toBe('select'); // no current page set: "default" has no scale
    store.getState().setPageScale('default', ARCHITECTURAL_SCALES[6]);
    store.getState().setActiveTool('area');
    expect(store.getState().activeTool).toBe('area');
  });

  it('ignores a calibration of zero length and keeps other page metadata', () => {
    const { store } = fakeStore();
    store.getState().createProject('Job');
    store.getState().calibratePage('doc:0', 540, 0, 'ft');
    expect(store.getState().currentProject!.pageMetadata).toEqual({});
    store.getState().currentProject!.pageMetadata['doc:0'] = { name: 'A-101' };
    store.getState().calibratePage('doc:0', 300, 100, 'cm');
    expect(store.getState().currentProject!.pageMetadata['doc:0']).toMatchObject({ name: 'A-101', scale: { displayUnit: 'm', pixelsPerFoot: 300 / 3.28084 } });
  });

  it('closing the calibration dialog ends calibrating', () => {
    const { store } = fakeStore();
    store.getState().setIsCalibrating(true);
    store.getState().openCalibrationDialog(540);
    store.getState().closeCalibrationDialog();
    expect(store.getState()).toMatchObject({ isCalibrating: false, calibrationDistance: null });
  });
});
