// The welcome card: open a project file, start a new project or reopen a recent one. It covers
// the work area only, so the frameless window's own title bar can still move and close it.
import { useEffect, useState } from 'react';
import { appStore, useAppStore } from '../store/appStore';
import { KorvanelLogoLong } from '../ui/brand';
import { Button } from '../ui/Button';
import { Icon } from '../ui/icons';
import { lastModifiedText } from './relativeTime';
import './welcome.css';

export function WelcomeScreen() {
  const projects = useAppStore((s) => s.projects);
  const hasProject = useAppStore((s) => s.currentProject !== null);
  const setShowWelcomeModal = useAppStore((s) => s.setShowWelcomeModal);
  const [now] = useState(() => new Date());
  useEffect(() => {
    void appStore.getState().refreshProjects();
  }, []);
  const openFile = async () => {
    try {
      await appStore.getState().openProjectFile();
    } catch (error) {
      console.error('Failed to open project file:', error);
    }
  };
  return (
    <div className={hasProject ? 'kv-welcome-veil kv-welcome-over-page' : 'kv-welcome-veil'} data-testid="welcome-screen">
      <div className="kv-welcome-card" role="dialog" aria-label="Welcome">
        {hasProject && (
          <button type="button" className="kv-icon-button kv-welcome-close" aria-label="Close" onClick={() => setShowWelcomeModal(false)}>
            <Icon name="close" size={14} />
          </button>
        )}
        <div className="kv-welcome-header">
          <span className="kv-welcome-kicker">Welcome to</span>
          <KorvanelLogoLong />
        </div>
        <div className="kv-welcome-actions">
          <Button variant="primary" onClick={() => void openFile()}>
            Open Project
          </Button>
          <Button onClick={() => appStore.getState().setShowNewProjectWizard(true)}>New Project</Button>
        </div>
        <h3 className="kv-welcome-recent-title">Recent Projects</h3>
        <div className="kv-welcome-recent">
          {projects.length === 0 ? (
            <p className="kv-muted">No recent projects</p>
          ) : (
            projects.map((p) => (
              <button
                key={p.id}
                type="button"
                className="kv-welcome-project"
                onClick={() => {
                  void appStore.getState().loadProject(p.id);
                  setShowWelcomeModal(false);
                }}
              >
                <Icon name="pages" size={16} />
                <span className="kv-welcome-project-text">
                  <span className="kv-ellipsis">{p.name}</span>
                  <span className="kv-muted">Last modified: {lastModifiedText(p, now)}</span>
                </span>
              </button>
            ))
          )}
        </div>
      </div>
    </div>
  );
}
