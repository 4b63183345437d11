import { useState } from 'react';
import { useAppStore } from '../store/appStore';
import { calibrationEntry, defaultCalibrationUnit, type CalibrationUnit } from '../units/calibration';
import { CALIBRATION_LENGTH_HINT, CALIBRATION_UNIT_CHOICES } from '../units/calibrationChoices';
import { Button } from '../ui/Button';
import { ModalDialog } from '../ui/ModalDialog';
import { useFieldTakesTyping } from '../ui/typeAhead';

/** Asks for the real length of the line the canvas measured; open while a distance is set. */
export function CalibrationDialog() {
  const distance = useAppStore((s) => s.calibrationDistance);
  if (distance === null) return null;
  return <CalibrationForm distance={distance} />;
}

function CalibrationForm({ distance }: { distance: number }) {
  const system = useAppStore((s) => s.preferences.measurementSystem);
  const pageId = useAppStore((s) => s.currentPageId);
  const calibratePage = useAppStore((s) => s.calibratePage);
  const close = useAppStore((s) => s.closeCalibrationDialog);
  const [unit, setUnit] = useState<CalibrationUnit>(() => defaultCalibrationUnit(system));
  const [text, setText] = useState('');
  const field = useFieldTakesTyping();
  const entry = calibrationEntry(text, unit);

  const apply = () => {
    if (!entry || pageId === null) return;
    calibratePage(pageId, distance, entry.length, entry.unit);
    close();
  };
  const choice = CALIBRATION_UNIT_CHOICES.find((c) => c.unit === unit)!;
  return (
    <ModalDialog
      open
      onOpenChange={(o) => !o && close()}
      title="Calibrate Scale"
      description={`Enter the real-world length of the measured line (${distance.toFixed(1)} px).`}
      testId="calibration-dialog"
      footer={
        <>
          <Button onClick={close}>Cancel</Button>
          <Button variant="primary" disabled={!entry} onClick={apply}>
            Apply Calibration
          </Button>
        </>
      }
    >
      <div className="kv-unit-buttons" role="radiogroup">
        {CALIBRATION_UNIT_CHOICES.map((c) => (
          <Button key={c.unit} role="radio" aria-checked={unit === c.unit} variant={unit === c.unit ? 'primary' : 'outline'} onClick={() => setUnit(c.unit)}>
            {c.label}
          </Button>
        ))}
      </div>
      <label className="kv-field">
        <span>Known Distance</span>
        <input
          ref={field}
          value={text}
          placeholder={choice.placeholder}
          onChange={(e) => setText(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === 'Enter') apply();
          }}
        />
      </label>
      <p className="kv-hint">{CALIBRATION_LENGTH_HINT}</p>
    </ModalDialog>
  );
}
