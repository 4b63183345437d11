// A PDF large enough that copying it takes a noticeable time, for tests of work that overlaps a
// slow save or open. Written in chunks, never held in memory whole.
import { closeSync, openSync, writeSync } from "node:fs";

/** A one-page PDF with a line of text, carrying `ballast` bytes in a stream no page uses. */
export function writeLargePdf(file, ballast, line = "Session end while saving") {
  const fd = openSync(file, "w");
  let at = 0;
  const offsets = [];
  const put = (data) => {
    const bytes = typeof data === "string" ? Buffer.from(data, "latin1") : data;
    writeSync(fd, bytes);
    at += bytes.length;
  };
  const object = (n, body) => {
    offsets[n] = at;
    put(`${n} 0 obj\n${body}\nendobj\n`);
  };
  const text = `BT /F1 24 Tf 72 700 Td (${line}) Tj ET`;
  put("%PDF-1.4\n");
  object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>");
  object(4, `<< /Length ${text.length} >>\nstream\n${text}\nendstream`);
  object(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  offsets[6] = at;
  put(`6 0 obj\n<< /Length ${ballast} >>\nstream\n`);
  const chunk = Buffer.alloc(1 << 24, 0x41);
  for (let left = ballast; left > 0; left -= chunk.length) put(left >= chunk.length ? chunk : chunk.subarray(0, left));
  put("\nendstream\nendobj\n");
  const xref = at;
  put(`xref\n0 7\n0000000000 65535 f \n${offsets.slice(1).map((o) => `${String(o).padStart(10, "0")} 00000 n \n`).join("")}`);
  put(`trailer\n<< /Size 7 /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`);
  closeSync(fd);
}
