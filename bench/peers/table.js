// Prints the side-by-side table from our benchmark's JSON and the peers' JSON.
'use strict';
const fs = require('fs');

const ours = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
const peers = JSON.parse(fs.readFileSync(process.argv[3], 'utf8'));

// The median of a benchmark's repetitions, in processor milliseconds per iteration.
function median(name) {
  const runs = ours.benchmarks.filter((b) => b.run_name === name && b.run_type === 'aggregate' &&
                                             b.aggregate_name === 'median');
  if (!runs.length) throw new Error(`no median for ${name}`);
  const b = runs[0];
  const scale = { ns: 1e-6, us: 1e-3, ms: 1, s: 1e3 }[b.time_unit];
  return b.cpu_time * scale;
}

const n = peers.quotes;
const ourLoad = median('BM_LoadPeerPage');
const rows = [
  ['ours: restore by bookmark (find and mark)', median('BM_RestorePeerPage/valid:1') / n, ourLoad],
  ['ours: restore by text search (find and mark)', median('BM_RestorePeerPage/valid:0') / n, ourLoad],
  ['approx-string-match (find only)', peers['approx-string-match'], peers.load],
  ['dom-anchor-text-quote (find only)', peers['dom-anchor-text-quote'], peers.load],
  ['mark.js (find and mark)', peers['mark.js'], peers.load],
  ['body rewrite and re-parse per quote (mark only)', peers['body rewrite and re-parse'], peers.load],
];
const base = rows[0][1];
const f = (x, d = 2) => x.toFixed(d);
console.log(`${n} quotes; processor time; page load: ours ${f(ourLoad, 0)} ms, jsdom ${f(peers.load, 0)} ms\n`);
console.log('| way | ms per quote | × ours by bookmark | per quote in page loads of its engine |');
console.log('|---|---:|---:|---:|');
for (const [name, ms, load] of rows)
  console.log(`| ${name} | ${f(ms)} | ${f(ms / base, 1)} | ${f(ms / load, 4)} |`);
