// The memory of a process tree, read from /proc: for the benchmarks that watch the application's
// processes over a long run.
import { readFileSync, readdirSync } from "node:fs";

/** The processes below `root` (the driver): pid and name, read from /proc. */
function descendants(root) {
  const parents = new Map();
  for (const d of readdirSync("/proc")) {
    if (!/^\d+$/.test(d)) continue;
    try {
      const stat = readFileSync(`/proc/${d}/stat`, "utf8");
      const close = stat.lastIndexOf(")");
      const fields = stat.slice(close + 2).split(" ");
      parents.set(Number(d), { ppid: Number(fields[1]), started: Number(fields[19]), name: stat.slice(stat.indexOf("(") + 1, close) });
    } catch {
      // gone meanwhile
    }
  }
  const out = [];
  const walk = (pid) => {
    for (const [child, p] of parents) if (p.ppid === pid) out.push({ pid: child, name: p.name }, ...[]), walk(child);
  };
  walk(root);
  // Oldest first, so that of processes sharing a name the first one keeps the plain name however
  // the pids wrapped.
  return out.sort((a, b) => parents.get(a.pid).started - parents.get(b.pid).started);
}

function kib(text, key) {
  const m = text.match(new RegExp(`^${key}:\\s+(\\d+) kB`, "m"));
  return m ? Number(m[1]) : null;
}

/** Resident and proportional memory (MiB) of each process by name. */
export function memory(root) {
  const out = {};
  for (const { pid, name } of descendants(root)) {
    try {
      const status = readFileSync(`/proc/${pid}/status`, "utf8");
      const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
      // Chromium's processes share one name: its --type tells them apart.
      const type = readFileSync(`/proc/${pid}/cmdline`, "utf8").match(/[\0 ]--type=([^\0 ]+)/)?.[1];
      const label = type ? `${name}:${type}` : name;
      const key = out[label] ? `${label}#${pid}` : label;
      out[key] = { rss: Math.round(kib(status, "VmRSS") / 1024), pss: Math.round(kib(rollup, "Pss") / 1024), hwm: Math.round(kib(status, "VmHWM") / 1024) };
    } catch {
      // gone meanwhile
    }
  }
  return out;
}
