// The sidebar's "Projects" view: the stored projects, opened by a click, deleted after asking.
import { useState } from 'react';
import { useAppStore } from '../store/appStore';
import { Button } from '../ui/Button';
import { Icon } from '../ui/icons';
import { ModalDialog } from '../ui/ModalDialog';
import { Tip } from '../ui/Tip';
import { deleteStoredProject } from './deleteProject';
import './welcome.css';

export function ProjectList() {
  const projects = useAppStore((s) => s.projects);
  const currentId = useAppStore((s) => s.currentProject?.id);
  const loadProject = useAppStore((s) => s.loadProject);
  const [pending, setPending] = useState<{ id: string; name: string } | null>(null);
  return (
    <section className="kv-panel" aria-label="Projects" data-testid="project-list">
      {projects.length === 0 ? (
        <p className="kv-muted">No projects found.</p>
      ) : (
        <ul className="kv-project-rows">
          {projects.map((p) => (
            <li key={p.id} className="kv-project-row" aria-current={p.id === currentId ? 'true' : undefined}>
              <button type="button" className="kv-project-open" onClick={() => void loadProject(p.id)}>
                <Icon name="folder" size={16} />
                <span className="kv-ellipsis">{p.name}</span>
              </button>
              <Tip label="Delete project">
                <button
                  type="button"
                  className="kv-icon-button kv-hover-button"
                  aria-label="Delete project"
                  onClick={(e) => {
                    e.stopPropagation();
                    setPending({ id: p.id, name: p.name });
                  }}
                >
                  ×
                </button>
              </Tip>
            </li>
          ))}
        </ul>
      )}
      <ModalDialog
        open={pending !== null}
        onOpenChange={(o) => !o && setPending(null)}
        title="Delete Project"
        description={pending ? `Are you sure you want to delete "${pending.name}"? This action cannot be undone.` : ''}
        testId="delete-project-dialog"
        footer={
          <>
            <Button onClick={() => setPending(null)}>Cancel</Button>
            <Button
              variant="destructive"
              onClick={() => {
                const target = pending;
                setPending(null);
                if (target) void deleteStoredProject(target.id, target.name);
              }}
            >
              Delete
            </Button>
          </>
        }
      />
    </section>
  );
}
