// Deleting a stored project from the project list, with the toast that says how it went.
import { toast } from '../ui/toast';
import { appStore } from '../store/appStore';

export async function deleteStoredProject(id: string, name: string): Promise<boolean> {
  try {
    await appStore.getState().deleteProject(id);
    toast.success(`Project "${name}" deleted`);
    return true;
  } catch (error) {
    console.error('Failed to delete project:', error);
    toast.error(`Failed to delete project: ${error instanceof Error ? error.message : String(error)}`);
    return false;
  }
}
