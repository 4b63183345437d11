/** The panel of a view that has no content yet: its title and an empty body. */
export function EmptyPanel({ title, className = '' }: { title: string; className?: string }) {
  return (
    <section className={`kv-empty-panel ${className}`} aria-label={title}>
      <h2 className="kv-panel-title">{title}</h2>
    </section>
  );
}
