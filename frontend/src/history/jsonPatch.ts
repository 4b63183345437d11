// RFC 6902 patches between immutable JSON states. The comparison skips values that are the same
// object and finds a run of inserts or deletes in an array by reference, so removing one markup
// from a page of thousands is one operation. Patches are applied copy-on-write: only the
// containers along an operation's path are copied, and the given document is never changed.

export type PatchOperation =
  | { op: 'add'; path: string; value: unknown }
  | { op: 'remove'; path: string }
  | { op: 'replace'; path: string; value: unknown };

type Json = unknown;
type Container = Record<string, unknown> | unknown[];

function isObject(value: Json): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function escapeToken(token: string): string {
  return token.replace(/~/g, '~0').replace(/\//g, '~1');
}

function unescapeToken(token: string): string {
  return token.replace(/~1/g, '/').replace(/~0/g, '~');
}

/** A key whose value is undefined is no key at all in JSON. */
function has(object: Record<string, unknown>, key: string): boolean {
  return Object.prototype.hasOwnProperty.call(object, key) && object[key] !== undefined;
}

function compareArrays(before: unknown[], after: unknown[], path: string, ops: PatchOperation[]): void {
  let start = 0;
  const shorter = Math.min(before.length, after.length);
  while (start < shorter && before[start] === after[start]) start++;
  let endBefore = before.length;
  let endAfter = after.length;
  while (endBefore > start && endAfter > start && before[endBefore - 1] === after[endAfter - 1]) {
    endBefore--;
    endAfter--;
  }
  const removed = endBefore - start;
  const inserted = endAfter - start;
  if (removed === 0) {
    for (let i = 0; i < inserted; i++) ops.push({ op: 'add', path: `${path}/${start + i}`, value: after[start + i] });
    return;
  }
  if (inserted === 0) {
    for (let i = removed - 1; i >= 0; i--) ops.push({ op: 'remove', path: `${path}/${start + i}` });
    return;
  }
  const common = Math.min(removed, inserted);
  for (let i = 0; i < common; i++) compareValues(before[start + i], after[start + i], `${path}/${start + i}`, ops);
  for (let i = removed - 1; i >= common; i--) ops.push({ op: 'remove', path: `${path}/${start + i}` });
  for (let i = common; i < inserted; i++) ops.push({ op: 'add', path: `${path}/${start + i}`, value: after[start + i] });
}

function compareObjects(before: Record<string, unknown>, after: Record<string, unknown>, path: string, ops: PatchOperation[]): void {
  for (const key of Object.keys(before)) {
    if (has(before, key) && !has(after, key)) ops.push({ op: 'remove', path: `${path}/${escapeToken(key)}` });
  }
  for (const key of Object.keys(after)) {
    if (!has(after, key)) continue;
    const child = `${path}/${escapeToken(key)}`;
    if (!has(before, key)) ops.push({ op: 'add', path: child, value: after[key] });
    else compareValues(before[key], after[key], child, ops);
  }
}

function compareValues(before: Json, after: Json, path: string, ops: PatchOperation[]): void {
  if (before === after) return;
  if (Array.isArray(before) && Array.isArray(after)) return compareArrays(before, after, path, ops);
  if (isObject(before) && isObject(after)) return compareObjects(before, after, path, ops);
  if (typeof before === 'number' && typeof after === 'number' && Number.isNaN(before) && Number.isNaN(after)) return;
  ops.push({ op: 'replace', path, value: after });
}

/** The operations that turn `before` into `after` (both objects). */
export function comparePatch(before: Record<string, unknown>, after: Record<string, unknown>): PatchOperation[] {
  const ops: PatchOperation[] = [];
  compareObjects(before, after, '', ops);
  return ops;
}

export class PatchError extends Error {}

/** The reference tokens of a JSON pointer, unescaped ("" is the root, no tokens). */
export function pointerTokens(path: string): string[] {
  if (path === '') return [];
  if (!path.startsWith('/')) throw new PatchError(`invalid path: ${path}`);
  return path.slice(1).split('/').map(unescapeToken);
}

function arrayIndex(token: string, length: number, forAdd: boolean): number {
  if (forAdd && token === '-') return length;
  if (!/^(0|[1-9][0-9]*)$/.test(token)) throw new PatchError(`invalid array index: ${token}`);
  const index = Number(token);
  if (index > length || (!forAdd && index === length)) throw new PatchError(`array index out of range: ${token}`);
  return index;
}

/**
 * `document` with the operations applied; throws PatchError, leaving `document` as it was, when
 * an operation names a place that does not exist.
 */
export function applyPatchImmutable<T extends Record<string, unknown>>(document: T, ops: readonly PatchOperation[]): T {
  // Containers copied during this call may be changed in place by later operations.
  const owned = new WeakSet<object>();
  const own = (value: Container): Container => {
    if (owned.has(value)) return value;
    const copy = Array.isArray(value) ? [...value] : { ...value };
    owned.add(copy);
    return copy;
  };
  let root = own(document) as Record<string, unknown>;
  for (const op of ops) {
    const tokens = pointerTokens(op.path);
    if (tokens.length === 0) {
      if (op.op === 'remove' || !isObject(op.value)) throw new PatchError('the root must stay an object');
      root = own(op.value) as Record<string, unknown>;
      continue;
    }
    let parent: Container = root;
    for (const token of tokens.slice(0, -1)) {
      const key = Array.isArray(parent) ? arrayIndex(token, parent.length, false) : token;
      const child = (parent as Record<string | number, unknown>)[key];
      if (typeof child !== 'object' || child === null || (!Array.isArray(parent) && !has(parent, token))) throw new PatchError(`path not found: ${op.path}`);
      const copy = own(child as Container);
      (parent as Record<string | number, unknown>)[key] = copy;
      parent = copy;
    }
    const last = tokens[tokens.length - 1];
    if (Array.isArray(parent)) {
      const index = arrayIndex(last, parent.length, op.op === 'add');
      if (op.op === 'add') parent.splice(index, 0, op.value);
      else if (op.op === 'remove') parent.splice(index, 1);
      else parent[index] = op.value;
    } else {
      if (op.op !== 'add' && !has(parent, last)) throw new PatchError(`path not found: ${op.path}`);
      if (op.op === 'remove') delete parent[last];
      else parent[last] = op.value;
    }
  }
  return root as T;
}
