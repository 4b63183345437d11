// The dev host under hostile load, with no browser:
//   node e2e/devhost_hostile.e2e.mjs <korvanel-devhost> <built front end>
// Runs it limited to 256 descriptors, holds 600 connections that never finish a request, and
// checks that a good request is still answered; checks that refusals come from the header alone
// (no body is read) and reach a client still sending that body, that two Host headers are a bad
// request and that an over-long or malformed header is answered before the connection closes;
// checks that the bodies held at once are bounded in total, a declared length or a chunked body
// that would pass it refused.
import { mkdtempSync, rmSync } from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { checklist, runChecked, startDevhost } from "./devhostRun.mjs";

const [devhostBin, distDir] = process.argv.slice(2);
if (!devhostBin || !distDir) {
  console.error("usage: devhost_hostile.e2e.mjs <korvanel-devhost> <dist>");
  process.exit(2);
}
const tmpDir = mkdtempSync(path.join(os.tmpdir(), "korvanel-e2e-"));

/** Sends raw bytes and resolves with the status code of the first answer (0 when the connection
 * closes without one), or rejects after `ms`. */
function rawExchange(port, bytes, ms = 10000) {
  return new Promise((resolve, reject) => {
    const socket = net.connect(port, "127.0.0.1");
    let text = "";
    const timer = setTimeout(() => {
      socket.destroy();
      reject(new Error(`no answer within ${ms} ms`));
    }, ms);
    const done = (status) => {
      clearTimeout(timer);
      socket.destroy();
      resolve(status);
    };
    socket.on("connect", () => socket.write(bytes));
    socket.on("data", (chunk) => {
      text += chunk;
      const m = text.match(/^HTTP\/1\.1 (\d+)/);
      if (m) done(Number(m[1]));
    });
    socket.on("error", () => done(0));
    socket.on("close", () => done(0));
  });
}

/** Opens a connection, sends `bytes` and keeps it open; resolves with the socket once sent. Its
 * `answered` turns true when the host answers or closes it (a request it refused). */
function holdOpen(port, bytes) {
  return new Promise((resolve) => {
    const socket = net.connect(port, "127.0.0.1", () => socket.write(bytes, () => resolve(socket)));
    socket.answered = false;
    const gone = () => {
      socket.answered = true;
      resolve(socket);
    };
    socket.on("data", gone);
    socket.on("error", gone);
    socket.on("close", gone);
  });
}

/** Sends `head` and then a body in 1 MB pieces until an answer comes or `limit` bytes are sent:
 * chunked when `head` declares no length, else as they stand. Resolves with the status (0 without
 * one) and the bytes sent. */
function bodyUntilAnswered(port, head, limit) {
  return new Promise((resolve) => {
    const socket = net.connect(port, "127.0.0.1");
    const size = 1 << 20;
    const chunked = !/Content-Length:/i.test(head);
    const piece = chunked ? `${size.toString(16)}\r\n${" ".repeat(size)}\r\n` : " ".repeat(size);
    let sent = 0;
    let text = "";
    let answered = false;
    const done = () => {
      socket.destroy();
      const m = text.match(/^HTTP\/1\.1 (\d+)/);
      resolve({ status: m ? Number(m[1]) : 0, sent });
    };
    const pump = () => {
      while (!answered && sent < limit) {
        sent += size;
        if (!socket.write(piece)) return socket.once("drain", pump);
      }
      if (sent >= limit) done();
    };
    socket.on("connect", () => {
      socket.write(chunked ? `${head}Transfer-Encoding: chunked\r\n\r\n` : head);
      pump();
    });
    socket.on("data", (d) => {
      text += d;
      if (/^HTTP\/1\.1 \d+/.test(text)) {
        answered = true;
        done();
      }
    });
    socket.on("error", done);
  });
}

const checks = checklist("e2e devhost hostile");
const { check } = checks;
let host;
const idle = [];
await runChecked(
  checks,
  async () => {
    host = await startDevhost(devhostBin, distDir, { XDG_DATA_HOME: path.join(tmpDir, "data") }, false, [
      "prlimit",
      "--nofile=256:256",
    ]);
    const { port, key } = host;
    const origin = `http://127.0.0.1:${port}`;
    const invoke = (headers, extra = "") =>
      `POST /invoke/plugin%3Aapp%7Cversion HTTP/1.1\r\n${headers}Content-Type: application/json\r\n${extra}`;
    const good = `Host: 127.0.0.1:${port}\r\nOrigin: ${origin}\r\nX-Korvanel-Key: ${key}\r\n`;

    check("good request", (await rawExchange(port, invoke(good, "Content-Length: 2\r\n\r\n{}"))) === 200);
    const twoHosts = `Host: 127.0.0.1:${port}\r\nHost: evil.example\r\nOrigin: ${origin}\r\nX-Korvanel-Key: ${key}\r\n`;
    check("two Host headers", (await rawExchange(port, invoke(twoHosts, "Content-Length: 2\r\n\r\n{}"))) === 400);
    // The body announced is never sent: an answer can only come from the header.
    const huge = "Content-Length: 500000000\r\n\r\n";
    const noKey = `Host: 127.0.0.1:${port}\r\nOrigin: ${origin}\r\n`;
    check("no key: refused before the body", (await rawExchange(port, invoke(noKey, huge))) === 403);
    const badOrigin = `Host: 127.0.0.1:${port}\r\nOrigin: http://evil.example\r\nX-Korvanel-Key: ${key}\r\n`;
    check("bad origin: refused before the body", (await rawExchange(port, invoke(badOrigin, huge))) === 400);
    const badHost = `Host: evil.example:${port}\r\nOrigin: ${origin}\r\nX-Korvanel-Key: ${key}\r\n`;
    check("bad Host: refused before the body", (await rawExchange(port, invoke(badHost, huge))) === 421);
    // A header over the limit and bytes that are not HTTP are answered, not just cut off.
    const longHeader = `GET / HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nX-Long: ${"a".repeat(100000)}\r\n\r\n`;
    check("header over the limit", (await rawExchange(port, longHeader)) === 431);
    for (const [name, bytes] of [
      ["garbage", "\u0001\u0002 garbage\r\n\r\n"],
      ["negative length", invoke(good, "Content-Length: -5\r\n\r\n{}")],
      ["two lengths", invoke(good, "Content-Length: 2\r\nContent-Length: 3\r\n\r\n{}")],
    ])
      check(`malformed request: ${name}`, (await rawExchange(port, bytes)) === 400);

    check("declared body over the largest one", (await rawExchange(port, invoke(good, "Content-Length: 600000000\r\n\r\n"))) === 413);
    // Refused while the client is still sending the body: the answer reaches it, not a reset that
    // took the answer with it. A few tries each, since a reset wins that race only now and then.
    const assetPost = `POST /index.html HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\n`;
    for (const [name, head, status] of [
      ["body over the largest one", invoke(good, "Content-Length: 600000000\r\n\r\n"), 413],
      ["no key", invoke(noKey, "Content-Length: 100000000\r\n\r\n"), 403],
      ["bad origin", invoke(badOrigin, "Content-Length: 100000000\r\n\r\n"), 400],
      ["body too large for a file route", `${assetPost}Content-Length: 100000000\r\n\r\n`, 413],
    ]) {
      const got = [];
      for (let i = 0; i < 4; i++) got.push((await bodyUntilAnswered(port, head, 200 << 20)).status);
      check(`refused while its body is sent: ${name}`, got.every((s) => s === status), `statuses ${got}`);
    }

    // Two requests that announce 500 MB each and send nothing hold nearly all the bodies the host
    // takes at once (1 GiB); larger ones are refused at once, small ones still pass.
    // A probe of 100 MB is refused only while both holders are held (1,000 MB of 1 GiB). A holder
    // whose header came after an accepted probe was itself refused: it is opened again. An accepted
    // probe waits for its body and is dropped after a moment.
    const holdRequest = invoke(good, "Content-Length: 500000000\r\n\r\n");
    const holders = [];
    let held = false;
    for (let i = 0; i < 50 && !held; i++) {
      for (let h = 0; h < 2; h++) if (!holders[h] || holders[h].answered) holders[h] = await holdOpen(port, holdRequest);
      await new Promise((r) => setTimeout(r, 100));
      const probe = await rawExchange(port, invoke(good, "Content-Length: 100000000\r\n\r\n"), 300).catch(() => 0);
      held = probe === 503 && holders.every((h) => !h.answered);
    }
    check("two large bodies held at once", held);
    const refused = await rawExchange(port, invoke(good, "Content-Length: 300000000\r\n\r\n"), 10000).catch(() => 0);
    check("large declared body refused while others are held", refused === 503, `status ${refused}`);
    const refusedSending = await bodyUntilAnswered(port, invoke(good, "Content-Length: 300000000\r\n\r\n"), 300 << 20);
    check("large body refused while others are held, as it is sent", refusedSending.status === 503,
      `status ${refusedSending.status} after ${refusedSending.sent} bytes`);
    check("small body passes while others are held", (await rawExchange(port, invoke(good, "Content-Length: 2\r\n\r\n{}"))) === 200);
    const chunked = await bodyUntilAnswered(port, invoke(good), 300 << 20);
    check("chunked body refused once it would pass the total", chunked.status === 503 && chunked.sent < 200 << 20,
      `status ${chunked.status} after ${chunked.sent} bytes`);
    for (const s of holders) s.destroy();
    // Their shares come back once the host sees them gone: an 80 MB body (more than was left) then passes.
    const body = `${" ".repeat(80 << 20)}{}`;
    let passed = 0;
    for (let i = 0; i < 20 && passed !== 200; i++) {
      passed = await rawExchange(port, invoke(good, `Content-Length: ${body.length}\r\n\r\n${body}`), 60000);
      if (passed !== 200) await new Promise((r) => setTimeout(r, 200));
    }
    check("the shares of closed requests come back", passed === 200, `status ${passed}`);

    // 600 connections that send half a request line and then nothing.
    await Promise.all(
      Array.from({ length: 600 }, () => new Promise((resolve) => {
        const s = net.connect(port, "127.0.0.1", () => {
          s.write("GET / HT");
          resolve();
        });
        s.on("error", resolve);
        idle.push(s);
      })),
    );
    const status = await rawExchange(port, invoke(good, "Content-Length: 2\r\n\r\n{}"));
    check("good request while 600 connections are held at 256 descriptors", status === 200, `status ${status}`);
    check("dev host still running", host.child.exitCode === null);
  },
  async () => {
    for (const s of idle) s.destroy();
    host?.child.kill("SIGTERM");
    rmSync(tmpDir, { recursive: true, force: true });
  },
);
