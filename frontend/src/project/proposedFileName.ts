// The file name a save dialog proposes for a project's file or outputs. The dialog reads a "/" in
// its proposal as folders, so a project named "Building C / Level 3" would propose no name at all.

/** `name` made fit to stand as one file name, followed by `suffix` (an ending such as ".kvn"). */
export function proposedFileName(name: string, suffix: string): string {
  return `${name.replaceAll('/', '-')}${suffix}`;
}
