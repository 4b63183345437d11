// The soak's own arithmetic, written apart from the application's so that a fault in one is not
// hidden by the same fault in the other: quantities from a markup's geometry and its page's scale,
// the shape rules a stored markup keeps, a seeded random source and a key-sorted JSON text.

/** mulberry32: small, seeded, the same sequence on every machine. */
export function randomSource(seed) {
  let a = seed >>> 0;
  const next = () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  return {
    next,
    int: (lo, hi) => lo + Math.floor(next() * (hi - lo + 1)),
    range: (lo, hi) => lo + next() * (hi - lo),
    pick: (list) => list[Math.floor(next() * list.length)],
    chance: (p) => next() < p,
    weighted(entries) {
      const total = entries.reduce((s, [, w]) => s + w, 0);
      let r = next() * total;
      for (const [value, w] of entries) if ((r -= w) < 0) return value;
      return entries.at(-1)[0];
    },
  };
}

/** JSON with every object's keys sorted: two states compare equal whatever order keys were set in. */
export function canonicalText(value) {
  return JSON.stringify(value, (_, v) => (v && typeof v === "object" && !Array.isArray(v) ? Object.fromEntries(Object.keys(v).sort().map((k) => [k, v[k]])) : v));
}

/** The markups as text, a page's empty list left out: it holds what no list holds. */
export const markupsText = (markups) => canonicalText(Object.fromEntries(Object.entries(markups).filter(([, list]) => list.length > 0)));

const shoelace = (ring) => {
  let s = 0;
  for (let i = 0; i < ring.length; i++) {
    const a = ring[i];
    const b = ring[(i + 1) % ring.length];
    s += a.x * b.y - b.x * a.y;
  }
  return Math.abs(s) / 2;
};
const pathLength = (path) => path.slice(1).reduce((s, p, i) => s + Math.hypot(p.x - path[i].x, p.y - path[i].y), 0);

/** The raw quantity of a markup from its paths alone: squared world units, world units or points. */
export function geometryValue(markup) {
  const paths = markup.paths ?? [];
  const p = markup.properties ?? {};
  if (markup.type === "area") {
    const holes = new Set(Array.isArray(p.holeIndices) ? p.holeIndices : []);
    let shells = 0;
    let cut = 0;
    paths.forEach((ring, i) => (holes.has(i) ? (cut += shoelace(ring)) : (shells += shoelace(ring))));
    const value = Math.max(0, shells - cut);
    return p.deduction === true ? -value : value;
  }
  if (markup.type === "linear" || markup.type === "segment") return paths.reduce((s, path) => s + pathLength(path), 0);
  if (markup.type === "count") return paths[0]?.length ?? 0;
  return null;
}

const FEET_TO = { mm: 304.8, cm: 30.48, m: 0.3048, km: 0.0003048, in: 12, ft: 1, yd: 1 / 3, mi: 1 / 5280 };
const SQFT_TO = { "mm²": 304.8 ** 2, "cm²": 30.48 ** 2, "m²": 0.3048 ** 2, "in²": 144, "ft²": 1, "yd²": 1 / 9, ac: 1 / 43560 };

/** The quantity the takeoff table and the estimate should show for a markup in its unit. */
export function shownQuantity(markup, pixelsPerFoot) {
  const unit = typeof markup.properties?.unit === "string" ? markup.properties.unit : "";
  const raw = geometryValue(markup);
  if (markup.type === "count") return raw;
  if (markup.type === "area") {
    const sqft = Math.abs(raw) / pixelsPerFoot ** 2;
    const factor = SQFT_TO[unit] ?? SQFT_TO[`${unit}²`] ?? 1;
    return Math.sign(raw || 1) * sqft * factor;
  }
  if (markup.type === "linear" || markup.type === "segment") return (raw / pixelsPerFoot) * (FEET_TO[unit.replace(/²$/, "")] ?? 1);
  return null;
}

const MIN_POINTS = { area: 3, highlight: 3, linear: 2, segment: 2, note: 2, draw: 2, ruler: 2 };
const MEASURED = new Set(["area", "linear", "segment"]);

/** What is wrong with one stored markup, as texts (empty when it keeps every rule). */
export function markupFaults(markup, pageKey) {
  const faults = [];
  const paths = markup.paths ?? [];
  const where = `${markup.type} ${markup.id}`;
  if (markup.pageId !== pageKey) faults.push(`${where} filed under ${pageKey} says page ${markup.pageId}`);
  const min = MIN_POINTS[markup.type];
  if (min && paths.some((path) => path.length < min)) faults.push(`${where} has a path under ${min} points`);
  if (markup.type === "segment" && paths.some((path) => path.length !== 2)) faults.push(`${where} has a segment path without exactly 2 points`);
  if (markup.type === "count" && paths.length > 1) faults.push(`${where} has ${paths.length} paths`);
  if (paths.some((path) => path.some((pt) => !Number.isFinite(pt.x) || !Number.isFinite(pt.y)))) faults.push(`${where} has a non-finite point`);
  const holes = markup.properties?.holeIndices;
  if (markup.type === "area" && Array.isArray(holes)) {
    if (holes.some((h) => !Number.isInteger(h) || h < 0 || h >= paths.length)) faults.push(`${where} holeIndices ${JSON.stringify(holes)} outside its ${paths.length} rings`);
    if (new Set(holes).size !== holes.length) faults.push(`${where} holeIndices repeat`);
    if (paths.length > 0 && holes.length >= paths.length) faults.push(`${where} is all holes`);
  }
  const geometry = geometryValue(markup);
  if (MEASURED.has(markup.type) && paths.length > 0) {
    const value = markup.properties?.value;
    if (typeof value !== "number" || Math.abs(value - geometry) > 1e-6 * Math.max(1, Math.abs(geometry))) faults.push(`${where} stores value ${value} but its geometry gives ${geometry}`);
  }
  if (markup.type === "count" && markup.properties?.count !== geometry) faults.push(`${where} stores count ${markup.properties?.count} but has ${geometry} points`);
  return faults;
}

/**
 * The markups with no path they could be drawn with. A drawing tool stores its markup at the first
 * press, before its shape is done: once no drawing is under way none may be left so.
 */
export function shapelessMarkups(project) {
  const least = (type) => (type === "area" || type === "highlight" ? 3 : type === "count" ? 1 : 2);
  return Object.values(project?.markups ?? {}).flat().filter((m) => !(m.paths ?? []).some((path) => path.length >= least(m.type)));
}

/** Every stored markup's faults over the whole project. */
export function projectFaults(project) {
  const faults = [];
  const ids = new Set();
  for (const [pageKey, list] of Object.entries(project?.markups ?? {})) {
    for (const markup of list) {
      if (ids.has(markup.id)) faults.push(`markup id ${markup.id} appears twice`);
      ids.add(markup.id);
      faults.push(...markupFaults(markup, pageKey));
    }
  }
  return faults;
}

const UNPRICED = new Set(["legend", "ruler", "note", "draw", "highlight"]);
const finite = (v) => (typeof v === "number" && Number.isFinite(v) ? v : 0);

/**
 * The estimate's items recomputed from geometry: one per recording group, in first-member order,
 * with quantity and total (no formulas or sub-items: the soak sets none).
 */
export function estimateItems(project) {
  const items = new Map();
  for (const [pageKey, list] of Object.entries(project.markups)) {
    const ppf = project.pageMetadata?.[pageKey]?.scale?.pixelsPerFoot ?? 1;
    for (const markup of list) {
      if (UNPRICED.has(markup.type)) continue;
      const key = markup.properties.recordingGroupId ?? markup.id;
      const item = items.get(key) ?? { key, members: [], quantity: 0 };
      item.members.push(markup);
      const q = markup.type === "area" && (markup.properties.deduction === true) ? -Math.abs(shownQuantity(markup, ppf)) : shownQuantity(markup, ppf);
      item.quantity += q ?? 0;
      items.set(key, item);
    }
  }
  return [...items.values()].map((item) => {
    const leader = item.members.find((m) => m.id === item.key) ?? item.members[0];
    const p = leader.properties;
    const base = item.quantity * finite(p.unitCost);
    const total = base * (1 + finite(p.wastePercent) / 100 + finite(p.markupPercent) / 100);
    return { key: item.key, name: p.name ?? leader.type, quantity: item.quantity, total };
  });
}

/** A drag ended by Escape or a right-click: the markups and the undo history stay as they were. */
export function unchangedByEndedDrag(before, after) {
  if (after.steps !== before.steps) return `undo steps went from ${before.steps} to ${after.steps} (last: ${after.last})`;
  return after.markups === before.markups ? null : "markups changed";
}

/**
 * The markups a double-click on the first of `corners` clicked corners finished (new, or given a
 * path): one, whose last path holds each corner once (a ring closes by itself) or, for a run,
 * goes back to the first.
 */
export function closedOnFirstCornerFault(tool, corners, added) {
  if (added.length !== 1) return `${added.length} ${tool} markups stored`;
  const path = added[0].paths.at(-1);
  const want = tool === "area" ? corners : corners + 1;
  return path.length === want ? null : `${tool} ${added[0].id} stores ${path.length} vertices for ${corners} corners: ${JSON.stringify(path)}`;
}
