// A bar floating over the top of the page that asks for a drag on the canvas, with "Cancel".
import { Button } from './Button';
import './floatingPrompt.css';

export function FloatingPrompt({ title, note, onCancel, testId }: { title: string; note: string; onCancel(): void; testId?: string }) {
  return (
    <div className="kv-float-prompt" data-testid={testId}>
      <div>
        <div className="kv-float-prompt-title">{title}</div>
        <div className="kv-float-prompt-note">{note}</div>
      </div>
      <Button onClick={onCancel}>Cancel</Button>
    </div>
  );
}
