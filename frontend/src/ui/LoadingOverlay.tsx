export function LoadingOverlay({ text = 'Loading...' }: { text?: string }) {
  return (
    <div className="kv-loading-overlay" role="status">
      <div className="kv-spinner" />
      <span>{text}</span>
    </div>
  );
}
