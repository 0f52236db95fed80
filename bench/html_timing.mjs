// Times the HTML report of quillspan-report in headless Chromium: the page's load time
// (navigation start to the end of the load event) and the time one search filter takes to
// apply, from the input event to the updated layout and to the next frame, then the same for
// clearing the search. Each figure is the median of several fresh page loads; every request
// other than the page itself is blocked and counted.
//
// Usage: node bench/html_timing.mjs PAGE.html [--runs N] [--query TEXT]
// Without --query, the search is the id of the middle requirement, which hides nearly every
// row (clearing it then shows them all again): the two most expensive updates.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath, pathToFileURL} from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const puppeteer = (await import(path.join(
    here, '../tests/report/tools/node_modules/puppeteer-core/lib/esm/puppeteer/puppeteer-core.js')))
                      .default;

const CHROMIUM_FLAGS = [
  '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
];

function parseArgs(argv) {
  const options = {page: null, runs: 5, query: null};
  for (let i = 0; i < argv.length; i++) {
    if (argv[i] === '--runs') {
      options.runs = Number(argv[++i]);
    } else if (argv[i] === '--query') {
      options.query = argv[++i];
    } else {
      options.page = argv[i];
    }
  }
  if (!options.page || !(options.runs >= 1)) {
    console.error('usage: node bench/html_timing.mjs PAGE.html [--runs N] [--query TEXT]');
    process.exit(2);
  }
  return options;
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
const ms = (value) => `${value.toFixed(1)} ms`;

// Runs in the page: sets the search box to `query`, dispatches the input event the page
// listens to, and measures until layout reflects the result and until the next frame.
async function timeSearch(page, query) {
  return page.evaluate(async (query) => {
    const input = document.querySelector('input[type=search]');
    const start = performance.now();
    input.value = query;
    input.dispatchEvent(new Event('input', {bubbles: true}));
    document.body.getBoundingClientRect();  // forces style and layout of the new state
    const laidOut = performance.now();
    await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
    const framed = performance.now();
    const groups = document.querySelectorAll('.matrix .r');
    const shown = [...groups].filter((g) => !g.hidden).length;
    return {layout: laidOut - start, frame: framed - start, shown, total: groups.length};
  }, query);
}

async function main() {
  const options = parseArgs(process.argv.slice(2));
  const file = path.resolve(options.page);
  const url = pathToFileURL(file).href;
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'quillspan-html-timing-'));
  const browser = await puppeteer.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: CHROMIUM_FLAGS,
    userDataDir: profile,
  });
  const results = {load: [], dcl: [], filter: [], filterFrame: [], clear: [], clearFrame: []};
  let blocked = 0;
  let query = options.query;
  let counts = {};
  try {
    for (let run = 0; run < options.runs; run++) {
      const page = await browser.newPage();
      await page.setViewport({width: 1280, height: 900});
      await page.setRequestInterception(true);
      page.on('request', (request) => {
        if (request.url().split('#')[0] === url) {
          request.continue();
        } else {
          blocked++;
          request.abort();
        }
      });
      await page.goto(url, {waitUntil: 'load'});
      const timing = await page.evaluate(() => {
        const entry = performance.getEntriesByType('navigation')[0];
        return {load: entry.loadEventEnd, dcl: entry.domContentLoadedEventEnd};
      });
      results.load.push(timing.load);
      results.dcl.push(timing.dcl);
      if (query === null) {
        query = await page.evaluate(() => {
          const rows = document.querySelectorAll('.matrix .req');
          return rows.length ? rows[rows.length >> 1].dataset.requirement.toLowerCase() : '';
        });
      }
      const filtered = await timeSearch(page, query);
      const cleared = await timeSearch(page, '');
      results.filter.push(filtered.layout);
      results.filterFrame.push(filtered.frame);
      results.clear.push(cleared.layout);
      results.clearFrame.push(cleared.frame);
      counts = {shown: filtered.shown, total: filtered.total, cleared: cleared.shown};
      await page.close();
    }
  } finally {
    await browser.close();
    fs.rmSync(profile, {recursive: true, force: true});
  }

  const size = fs.statSync(file).size;
  console.log(`html page: ${options.page} (${size} bytes, ${(size / 1e6).toFixed(2)} MB, ` +
              `${counts.total} requirements), ${options.runs} runs, medians`);
  console.log(`load (navigation start to load event end): ${ms(median(results.load))}` +
              ` (DOMContentLoaded ${ms(median(results.dcl))})`);
  console.log(`search ${JSON.stringify(query)} (${counts.shown} of ${counts.total} rows shown): ` +
              `${ms(median(results.filter))} to layout, ${ms(median(results.filterFrame))} ` +
              'to the next frame');
  console.log(`clearing the search (${counts.cleared} of ${counts.total} rows shown): ` +
              `${ms(median(results.clear))} to layout, ${ms(median(results.clearFrame))} ` +
              'to the next frame');
  console.log(`requests blocked besides the page: ${blocked}`);
}

await main();
