// Quantity formulas of markups and sub-items. Formulas arrive in project files, templates and
// imports, so they are parsed here by a grammar of our own and never run as program code.
import { normalizeVariableName } from './names';

/** Names to values; a Map keeps the order in which bindings overwrite each other. */
export type FormulaBindings = ReadonlyMap<string, unknown> | Readonly<Record<string, unknown>>;

type NameTable = Map<string, unknown>;

/** Every entry under its own name and, when different, under its normalised name; "qty" in any case binds all three forms. */
export function buildNameTable(bindings: FormulaBindings): NameTable {
  const table: NameTable = new Map();
  const entries = bindings instanceof Map ? bindings.entries() : Object.entries(bindings);
  for (const [name, value] of entries) {
    table.set(name, value);
    const normalised = normalizeVariableName(name);
    if (normalised !== name) table.set(normalised, value);
    if (name.toLowerCase() === 'qty') {
      table.set('qty', value);
      table.set('Qty', value);
      table.set('QTY', value);
    }
  }
  return table;
}

type MathFunction = (args: number[]) => number;

const arg = (args: number[], i: number) => (i < args.length ? args[i] : NaN);

/**
 * The argument, or the integer it lies within a billionth (relative) of. Percentages leave
 * binary noise behind: 200 * (1 + 10 / 100) / 20 is 11.000000000000002, and eleven boxes must not
 * round up to twelve.
 */
function snapped(x: number): number {
  const nearest = Math.round(x);
  return Math.abs(x - nearest) <= 1e-9 * Math.max(1, Math.abs(x)) ? nearest : x;
}

const FUNCTIONS: Readonly<Record<string, MathFunction>> = {
  // Math.round sends a half toward positive infinity: round(2.5) = 3, round(-2.5) = -2.
  round: (a) => Math.round(snapped(arg(a, 0))),
  roundup: (a) => Math.ceil(snapped(arg(a, 0))),
  rounddown: (a) => Math.floor(snapped(arg(a, 0))),
  floor: (a) => Math.floor(snapped(arg(a, 0))),
  ceil: (a) => Math.ceil(snapped(arg(a, 0))),
  abs: (a) => Math.abs(arg(a, 0)),
  sqrt: (a) => Math.sqrt(arg(a, 0)),
  pow: (a) => Math.pow(arg(a, 0), arg(a, 1)),
  // A loop, not a spread: a spread of a few hundred thousand arguments overflows the stack.
  min: (a) => a.reduce((m, x) => Math.min(m, x), Infinity),
  max: (a) => a.reduce((m, x) => Math.max(m, x), -Infinity),
};

/** Functions that may also be written "Math.name(": all but roundup and rounddown. */
const MATH_PREFIXED = new Set(['round', 'floor', 'ceil', 'abs', 'sqrt', 'pow', 'min', 'max']);

class FormulaError {}
const FAIL = new FormulaError();

const isDigit = (c: number) => c >= 48 && c <= 57;
const isLetter = (c: number) => (c >= 65 && c <= 90) || (c >= 97 && c <= 122);
const isNameStart = (c: number) => isLetter(c) || c === 95 || c === 36; // _ $
const isNamePart = (c: number) => isNameStart(c) || isDigit(c);
const isBlank = (c: number) => c === 32 || c === 9 || c === 10 || c === 13;

/** A binding read as a number; null and absent bindings are undefined. */
function bound(table: NameTable, name: string): number | undefined {
  const value = table.get(name);
  return value === undefined || value === null ? undefined : Number(value);
}

/** Recursive descent over the text, evaluating as it goes. */
class Evaluator {
  private pos = 0;

  constructor(
    private readonly text: string,
    private readonly table: NameTable,
  ) {}

  run(): number {
    const value = this.expression();
    this.skipBlanks();
    if (this.pos !== this.text.length) throw FAIL;
    return value;
  }

  private skipBlanks() {
    while (this.pos < this.text.length && isBlank(this.text.charCodeAt(this.pos))) this.pos++;
  }

  private peek(): number {
    this.skipBlanks();
    return this.pos < this.text.length ? this.text.charCodeAt(this.pos) : -1;
  }

  private expression(): number {
    let value = this.term();
    for (;;) {
      const c = this.peek();
      if (c === 43) {
        this.pos++;
        value += this.term();
      } else if (c === 45) {
        this.pos++;
        value -= this.term();
      } else return value;
    }
  }

  private term(): number {
    let value = this.factor();
    for (;;) {
      const c = this.peek();
      if (c === 42) {
        this.pos++;
        value *= this.factor();
      } else if (c === 47) {
        this.pos++;
        value /= this.factor();
      } else if (c === 37) {
        this.pos++;
        value %= this.factor();
      } else return value;
    }
  }

  private factor(): number {
    const c = this.peek();
    if (c === 43) {
      this.pos++;
      return this.factor();
    }
    if (c === 45) {
      this.pos++;
      return -this.factor();
    }
    return this.primary();
  }

  private primary(): number {
    const c = this.peek();
    if (isDigit(c) || c === 46) return this.number();
    if (c === 91) return this.reference();
    if (c === 40) {
      this.pos++;
      const value = this.expression();
      if (this.peek() !== 41) throw FAIL;
      this.pos++;
      return value;
    }
    if (isNameStart(c)) return this.nameOrCall();
    throw FAIL;
  }

  private digits(): number {
    const start = this.pos;
    while (this.pos < this.text.length && isDigit(this.text.charCodeAt(this.pos))) this.pos++;
    return this.pos - start;
  }

  private number(): number {
    const start = this.pos;
    const whole = this.digits();
    if (this.text.charCodeAt(this.pos) === 46) {
      this.pos++;
      if (this.digits() === 0) throw FAIL;
    } else if (whole === 0) throw FAIL;
    const c = this.text.charCodeAt(this.pos);
    if (c === 101 || c === 69) {
      const mark = this.pos;
      this.pos++;
      const sign = this.text.charCodeAt(this.pos);
      if (sign === 43 || sign === 45) this.pos++;
      if (this.digits() === 0) this.pos = mark; // an "e" without digits is not part of the number
    }
    return Number(this.text.slice(start, this.pos));
  }

  private reference(): number {
    const close = this.text.indexOf(']', this.pos + 1);
    if (close < 0 || close === this.pos + 1) throw FAIL;
    const name = this.text.slice(this.pos + 1, close);
    this.pos = close + 1;
    // A name of no ASCII letters or digits ("高さ", " ") normalises to nothing; every such name
    // would meet there, so an unknown one would read some other variable's value instead of 0.
    const normalised = normalizeVariableName(name);
    return bound(this.table, name) ?? (normalised === '' ? undefined : bound(this.table, normalised)) ?? 0;
  }

  private name(): string {
    const start = this.pos;
    while (this.pos < this.text.length && isNamePart(this.text.charCodeAt(this.pos))) this.pos++;
    return this.text.slice(start, this.pos);
  }

  private nameOrCall(): number {
    const name = this.name();
    if (this.text.charCodeAt(this.pos) === 40) {
      const fn = Object.hasOwn(FUNCTIONS, name.toLowerCase()) ? FUNCTIONS[name.toLowerCase()] : undefined;
      if (!fn) throw FAIL;
      return fn(this.callArguments());
    }
    if (name === 'Math' && this.text.charCodeAt(this.pos) === 46) {
      this.pos++;
      const member = this.name();
      if (!MATH_PREFIXED.has(member) || this.text.charCodeAt(this.pos) !== 40) throw FAIL;
      return FUNCTIONS[member](this.callArguments());
    }
    const value = bound(this.table, name);
    if (value === undefined) throw FAIL;
    return value;
  }

  /** From the opening parenthesis to past the closing one. */
  private callArguments(): number[] {
    this.pos++;
    const args: number[] = [];
    if (this.peek() === 41) {
      this.pos++;
      return args;
    }
    for (;;) {
      args.push(this.expression());
      const c = this.peek();
      this.pos++;
      if (c === 41) return args;
      if (c !== 44) throw FAIL;
    }
  }
}

/**
 * The formula's value with the given bindings, or null when it is empty, does not parse, names an
 * unbound bare name or comes out NaN. An infinity is a result. Never throws.
 */
export function evaluateFormula(formula: unknown, bindings: FormulaBindings): number | null {
  if (typeof formula !== 'string' || formula.trim() === '') return null;
  try {
    const value = new Evaluator(formula, buildNameTable(bindings)).run();
    return Number.isNaN(value) ? null : value;
  } catch {
    return null;
  }
}
