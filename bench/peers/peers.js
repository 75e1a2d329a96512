// Finds and marks the generator's quotes in its page with other libraries on jsdom, and prints
// one JSON object: processor milliseconds for loading the page and per quote for each way.
'use strict';
const fs = require('fs');
const path = require('path');
const { JSDOM } = require('jsdom');
const search = require('approx-string-match').default;
const textQuote = require('dom-anchor-text-quote');

const dir = process.argv[2] || path.join(__dirname, 'out');
const rounds = Number(process.argv[3] || 3);
const html = fs.readFileSync(path.join(dir, 'page.html'), 'utf8');
const quotes = JSON.parse(fs.readFileSync(path.join(dir, 'quotes.json'), 'utf8'));
const markJs = fs.readFileSync(require.resolve('mark.js/dist/mark.js'), 'utf8');

const result = { quotes: quotes.length, rounds };
// Processor time of this process: the machine is shared, and waiting for it is no one's cost.
const now = () => {
  const { user, system } = process.cpuUsage();
  return (user + system) / 1000;
};
const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];

function load() {
  return new JSDOM(html, { runScripts: 'outside-only' });
}

// The median over rounds of fn's time on a fresh page, per quote it placed. Every way but the
// rewrite must place every quote; the rewrite only finds those that cross no tag.
function measure(name, fn, all = true) {
  const times = [];
  let found = 0;
  for (let r = 0; r < rounds; ++r) {
    const dom = load();
    const t0 = now();
    found = fn(dom);
    times.push((now() - t0) / Math.max(found, 1));
    if (all && found !== quotes.length) throw new Error(`${name}: ${found} of ${quotes.length}`);
  }
  result[name] = median(times);
  result[`${name} placed`] = found;
}

{
  load();  // the first one also loads jsdom's own modules
  const times = [];
  for (let r = 0; r < rounds; ++r) {
    const t0 = now();
    load();
    times.push(now() - t0);
  }
  result.load = median(times);
}

// Approximate matching alone, over the body's text, a tenth of the quote's length in errors.
measure('approx-string-match', (dom) => {
  const text = dom.window.document.body.textContent;
  let found = 0;
  for (const q of quotes)
    if (search(text, q.exact, Math.floor(q.exact.length / 10)).length) ++found;
  return found;
});

// A range for each quote, by its text and context.
measure('dom-anchor-text-quote', (dom) => {
  const body = dom.window.document.body;
  let found = 0;
  for (const q of quotes)
    if (textQuote.toRange(body, q)) ++found;
  return found;
});

// Found and wrapped in MARK elements, across elements, one quote at a time.
measure('mark.js', (dom) => {
  dom.window.eval(markJs);
  const marker = new dom.window.Mark(dom.window.document.body);
  let found = 0;
  for (const q of quotes) {
    let n = 0;
    marker.mark(q.exact, {
      separateWordSearch: false,
      acrossElements: true,
      diacritics: false,
      filter: () => n++ === 0,
      done: (count) => {
        if (count > 0) ++found;
      },
    });
  }
  return found;
});

// The body's markup rewritten and parsed again for every quote, a SPAN around its first
// occurrence in the markup.
measure('body rewrite and re-parse', (dom) => {
  const body = dom.window.document.body;
  let found = 0;
  quotes.forEach((q, i) => {
    const markup = body.innerHTML;
    const at = markup.indexOf(q.exact);
    if (at < 0) return;
    body.innerHTML = `${markup.slice(0, at)}<span class="m" id="s${i}">${q.exact}</span>` +
        markup.slice(at + q.exact.length);
    ++found;
  });
  return found;
}, false);

console.log(JSON.stringify(result));
