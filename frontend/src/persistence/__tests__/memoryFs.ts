// An in-memory StoreFs that records every write and can be told to fail an operation.
import type { StoreFs } from '../storeFs';

export type FsOp = 'writeText' | 'rename' | 'readText' | 'remove' | 'mkdir';

export class MemoryFs implements StoreFs {
  readonly files = new Map<string, string>();
  readonly dirs = new Set<string>();
  readonly writes: string[] = [];
  /** Makes the next operations of this kind on matching paths fail while it returns true. */
  failWhen: ((op: FsOp, path: string) => boolean) | null = null;

  private check(op: FsOp, path: string): void {
    if (this.failWhen?.(op, path)) throw new Error(`${op} ${path} failed`);
  }
  async exists(p: string) {
    return this.files.has(p) || this.dirs.has(p);
  }
  async mkdir(p: string) {
    this.check('mkdir', p);
    this.dirs.add(p);
  }
  async readText(p: string) {
    this.check('readText', p);
    const text = this.files.get(p);
    if (text === undefined) throw new Error(`no such file ${p}`);
    return text;
  }
  async writeText(p: string, text: string) {
    this.check('writeText', p);
    this.writes.push(p);
    this.files.set(p, text);
  }
  async remove(p: string) {
    this.check('remove', p);
    if (!this.files.delete(p)) throw new Error(`no such file ${p}`);
  }
  async rename(from: string, to: string) {
    this.check('rename', from);
    const text = this.files.get(from);
    if (text === undefined) throw new Error(`no such file ${from}`);
    this.files.delete(from);
    this.files.set(to, text);
  }
  async listFiles(dir: string) {
    return [...this.files.keys()].filter((p) => p.startsWith(dir + '/') && !p.slice(dir.length + 1).includes('/')).map((p) => p.slice(dir.length + 1));
  }
  json(p: string): unknown {
    return JSON.parse(this.files.get(p)!);
  }
}
