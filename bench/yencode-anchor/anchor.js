// The yencode package (SIMD yEnc decoder and CRC-32) on the same input as
// ydecode_bench, as its anchor. Prints one line: bytes=<decoded> seconds=<S>.
//   node anchor.js article FILE ROUNDS      decodeTo + crc32 of the article's data lines
//   node anchor.js decode FILE ROUNDS       decodeTo alone
//   node anchor.js set OUTFILE ROUNDS DIR   each file of DIR: read, decodeTo, crc32, write at
//                                           the part offset
'use strict';
const fs = require('fs');
// ZELVARIN_YENCODE may name the package folder (installed outside the tree).
const y = require(process.env.ZELVARIN_YENCODE || 'yencode');

// The encoded data lines of one article body, and the part's 0-based offset.
function datenBereich(buf) {
  let start = 0, offset = 0;
  while (buf[start] === 0x3d && buf[start + 1] === 0x79) {  // "=y" header lines
    const lf = buf.indexOf(0x0a, start);
    const zeile = buf.toString('latin1', start, lf);
    const m = / begin=(\d+)/.exec(zeile);
    if (zeile.startsWith('=ypart') && m) offset = Number(m[1]) - 1;
    start = lf + 1;
  }
  const ende = buf.lastIndexOf('=yend');
  return { start, ende, offset };
}

const [modus, ...rest] = process.argv.slice(2);
if (modus === 'article' || modus === 'decode') {
  const mitCrc = modus === 'article';
  const [datei, runden] = rest;
  const buf = fs.readFileSync(datei);
  const { start, ende } = datenBereich(buf);
  const daten = buf.subarray(start, ende);
  const aus = Buffer.allocUnsafe(daten.length);
  let bytes = 0;
  for (let i = 0; i < 200; ++i) y.crc32(aus.subarray(0, y.decodeTo(daten, aus)));  // warm up
  const t0 = process.hrtime.bigint();
  for (let i = 0; i < Number(runden); ++i) {
    const n = y.decodeTo(daten, aus);
    if (mitCrc) y.crc32(aus.subarray(0, n));
    bytes += n;
  }
  const s = Number(process.hrtime.bigint() - t0) / 1e9;
  console.log(`bytes=${bytes} seconds=${s}`);
} else if (modus === 'set') {
  const [ausDatei, runden, ordner] = rest;
  const dateien = fs.readdirSync(ordner).sort().map((n) => ordner + '/' + n);
  let aus = Buffer.allocUnsafe(4 << 20);
  let bytes = 0;
  const t0 = process.hrtime.bigint();
  for (let r = 0; r < Number(runden); ++r) {
    const fd = fs.openSync(ausDatei, 'w');
    for (const datei of dateien) {
      const buf = fs.readFileSync(datei);
      const { start, ende, offset } = datenBereich(buf);
      if (aus.length < ende - start) aus = Buffer.allocUnsafe(ende - start);
      const n = y.decodeTo(buf.subarray(start, ende), aus);
      y.crc32(aus.subarray(0, n));
      fs.writeSync(fd, aus, 0, n, offset);
      bytes += n;
    }
    fs.closeSync(fd);
  }
  const s = Number(process.hrtime.bigint() - t0) / 1e9;
  console.log(`bytes=${bytes} seconds=${s}`);
} else {
  console.error('usage: anchor.js article|decode FILE ROUNDS | set OUTFILE ROUNDS DIR');
  process.exit(2);
}
