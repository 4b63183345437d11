// The thumbnail size slider above the page thumbnails; its slider code loads after the first frame.
import * as Slider from '@radix-ui/react-slider';
import { useAppStore } from '../store/appStore';

export function ThumbnailSizeRow() {
  const size = useAppStore((s) => s.preferences.thumbnailSize);
  const setSize = useAppStore((s) => s.setThumbnailSize);
  return (
    <div className="kv-size-row">
      <span>Size</span>
      <Slider.Root className="kv-slider" min={60} max={200} step={10} value={[size]} onValueChange={([v]) => setSize(v)} aria-label="Size">
        <Slider.Track className="kv-slider-track">
          <Slider.Range className="kv-slider-range" />
        </Slider.Track>
        <Slider.Thumb className="kv-slider-thumb" aria-label="Size" />
      </Slider.Root>
    </div>
  );
}
