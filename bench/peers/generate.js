// Writes one page of about the given size and quotes taken from it at spread-out places:
// page.html, quotes.json (exact, prefix, suffix) and quotes.txt (one exact quote a line).
// The same seed gives the same files.
'use strict';
const fs = require('fs');
const path = require('path');

const bytes = Number(process.argv[2] || 1000000);
const count = Number(process.argv[3] || 100);
const out = process.argv[4] || path.join(__dirname, 'out');

let seed = 20261213;
function random() {
  // xorshift32: small, fast and the same on every machine.
  seed ^= seed << 13;
  seed >>>= 0;
  seed ^= seed >>> 17;
  seed ^= seed << 5;
  seed >>>= 0;
  return seed / 4294967296;
}
const pick = (list) => list[Math.floor(random() * list.length)];

const syllables = ['ka', 'lo', 'mi', 'ne', 'su', 'ta', 'ri', 'po', 'an', 'el', 'or', 'ul', 'ven',
                   'dra', 'sto', 'qui', 'bel', 'mar', 'tis', 'gon'];
const vocabulary = [];
for (let i = 0; i < 4000; ++i) {
  let w = '';
  const n = 1 + Math.floor(random() * 3);
  for (let k = 0; k < n; ++k) w += pick(syllables);
  vocabulary.push(w);
}

// Paragraphs of words, some in inline elements, between headings and lists.
const paragraphs = [];  // the words of each paragraph, as the text shows them
let html = '<!DOCTYPE html>\n<html><head><title>Peers</title></head><body>\n';
for (let p = 0; html.length < bytes; ++p) {
  if (p % 25 === 0) html += `<h2>Section ${p / 25 + 1}</h2>\n`;
  const words = [];
  const n = 30 + Math.floor(random() * 50);
  let para = '<p>';
  for (let i = 0; i < n; ++i) {
    const w = pick(vocabulary);
    words.push(w);
    const r = random();
    const piece = r < 0.05 ? `<b>${w}</b>` : r < 0.08 ? `<i>${w}</i>` : r < 0.1 ? `<a href="#${p}">${w}</a>` : w;
    para += (i ? ' ' : '') + piece;
  }
  html += para + '.</p>\n';
  paragraphs.push(words);
}
html += '</body></html>\n';

// Quotes of 4 to 12 words, each found once in the text, at evenly spread paragraphs.
const text = paragraphs.map((w) => w.join(' ')).join('\n');
const quotes = [];
for (let q = 0; q < count; ++q) {
  for (let p = Math.floor((q + 0.5) * paragraphs.length / count); p < paragraphs.length; ++p) {
    const words = paragraphs[p];
    const len = 4 + Math.floor(random() * 9);
    const at = Math.floor(random() * (words.length - len));
    const exact = words.slice(at, at + len).join(' ');
    const where = text.indexOf(exact);
    if (where !== text.lastIndexOf(exact)) continue;
    quotes.push({
      exact,
      prefix: text.slice(Math.max(0, where - 32), where),
      suffix: text.slice(where + exact.length, where + exact.length + 32),
    });
    break;
  }
}

fs.mkdirSync(out, { recursive: true });
fs.writeFileSync(path.join(out, 'page.html'), html);
fs.writeFileSync(path.join(out, 'quotes.json'), JSON.stringify(quotes, null, 1));
fs.writeFileSync(path.join(out, 'quotes.txt'), quotes.map((q) => q.exact).join('\n') + '\n');
console.log(`${out}: ${html.length} bytes, ${quotes.length} quotes`);
