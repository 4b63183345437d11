// "Open in New Window": a page of the project in a window of its own.
import { newUuid } from '../project/ids';
import type { Project } from '../project/types';
import { windows } from '../shell';
import { noteViewer } from './openViewers';
import { VIEWER_SIZE, VIEWER_TITLE, viewerLabel, viewerPath } from './viewerParams';

type CreateWindow = (label: string, options: windows.WindowOptions) => Promise<void>;

/** True once the shell made the window; a failure is logged (the caller tells the user). */
export async function openPageViewer(project: Project, pageId: string, create: CreateWindow = windows.createWindow, makeId: () => string = newUuid): Promise<boolean> {
  const label = viewerLabel(makeId());
  try {
    await create(label, { url: viewerPath(project.id, pageId), title: VIEWER_TITLE, ...VIEWER_SIZE });
    noteViewer(label, project.pdfs.map((p) => p.id));
    return true;
  } catch (error) {
    console.error('Window creation error:', error);
    return false;
  }
}
