import { useAppStore } from '../store/appStore';
import { LoadingOverlay } from '../ui/LoadingOverlay';

export function BusyOverlays() {
  const loading = useAppStore((s) => s.isLoadingProject);
  const uploading = useAppStore((s) => s.isUploadingPdfs);
  const saving = useAppStore((s) => s.isSaving);
  return (
    <>
      {loading && <LoadingOverlay text="Loading project..." />}
      {uploading && <LoadingOverlay text="Processing PDFs..." />}
      {saving && <LoadingOverlay text="Saving project..." />}
    </>
  );
}
