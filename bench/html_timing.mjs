// Times the HTML report of quillspan-report in headless Chromium: the page's load, the first
// and the second Tab, entering and leaving the page by Tab and Shift+Tab at either end, a
// search that hides nearly every row and clearing it, each filter and "Clear filters", a sort
// by each column both ways, following a "#ID" fragment, and collapsing and expanding that
// row, each to the next frame
// (tests/report/browser/page_timing.mjs). Each figure is the median of several fresh page
// loads; every request other than the page itself is blocked and counted.
//
// Usage: node bench/html_timing.mjs PAGE.html [--runs N]
//        node bench/html_timing.mjs --report QUILLSPAN_REPORT --requirements N --findings M [--runs N]
// The second form writes a synthetic repository of N requirements whose page has M findings
// (tests/report/browser/large_repository.mjs), renders its page and times that.
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath, pathToFileURL} from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const browserDir = path.join(here, '../tests/report/browser');
const puppeteer = (await import(path.join(
    here, '../tests/report/tools/node_modules/puppeteer-core/lib/esm/puppeteer/puppeteer-core.js')))
                      .default;
const {SORT_KEYS, settle, timeInteractions, timeShiftTabs} = await import(path.join(browserDir, 'page_timing.mjs'));
const {writeLargeRepository} = await import(path.join(browserDir, 'large_repository.mjs'));

const CHROMIUM_FLAGS = [
  '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
];
const USAGE = 'usage: node bench/html_timing.mjs PAGE.html [--runs N]\n' +
              '       node bench/html_timing.mjs --report QUILLSPAN_REPORT --requirements N ' +
              '--findings M [--runs N]';

function parseArgs(argv) {
  const options = {page: null, runs: 5, report: null, requirements: 0, findings: 0};
  for (let i = 0; i < argv.length; i++) {
    const value = () => argv[++i];
    if (argv[i] === '--runs') {
      options.runs = Number(value());
    } else if (argv[i] === '--report') {
      options.report = value();
    } else if (argv[i] === '--requirements') {
      options.requirements = Number(value());
    } else if (argv[i] === '--findings') {
      options.findings = Number(value());
    } else {
      options.page = argv[i];
    }
  }
  const generated = options.report && options.requirements >= 1 && options.findings >= 0;
  if (!(options.runs >= 1) || !!options.page === !!generated) {
    console.error(USAGE);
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

async function main() {
  const options = parseArgs(process.argv.slice(2));
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'quillspan-html-timing-'));
  let file = options.page && path.resolve(options.page);
  if (!file) {
    const root = path.join(scratch, 'repo');
    fs.mkdirSync(root);
    writeLargeRepository(root, options);
    file = path.join(scratch, 'report.html');
    fs.writeFileSync(file, execFileSync(path.resolve(options.report), ['html'],
                                        {cwd: root, maxBuffer: 1 << 30}));
  }
  const url = pathToFileURL(file).href;
  const browser = await puppeteer.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: CHROMIUM_FLAGS,
    userDataDir: path.join(scratch, 'profile'),
    protocolTimeout: 900000,  // a slow page may take minutes to answer one key
  });
  const results = [];
  let blocked = 0;
  let rows = 0;
  let findings = 0;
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
      await page.goto(url, {waitUntil: 'load', timeout: 0});
      const middle = await page.evaluate(() => {
        const all = document.querySelectorAll('.matrix .req');
        return all.length ? all[all.length >> 1].dataset.requirement : '';
      });
      // Counted inside the page: $$eval would first make a handle of every row.
      [rows, findings] = await page.evaluate(() => [
        document.querySelectorAll('.matrix .req').length,
        document.querySelectorAll('.findings .f').length]);
      const interactions = await timeInteractions(page, middle);
      // Leaving and entering by keyboard, on the page loaded afresh.
      await page.goto('about:blank');
      await page.goto(url, {waitUntil: 'load', timeout: 0});
      await settle(page);
      const shift = await timeShiftTabs(page);
      results.push({middle, ...interactions, ...Object.fromEntries(
          Object.entries(shift).map(([key, value]) => [`shift:${key}`, value]))});
      await page.close();
    }
  } finally {
    await browser.close();
    fs.rmSync(scratch, {recursive: true, force: true});
  }

  const m = (key) => ms(median(results.map((r) => r[key])));
  const size = options.page ? fs.statSync(path.resolve(options.page)).size : null;
  console.log(`html page: ${options.page || `generated by ${options.report}`}` +
              `${size === null ? '' : ` (${(size / 1e6).toFixed(2)} MB)`}, ${rows} requirements, ` +
              `${findings} findings, ${options.runs} runs, medians to the next frame`);
  console.log(`load (navigation start to load event end): ${m('load')} (DOMContentLoaded ` +
              `${m('dcl')}; first quick frame after it ${m('settled')})`);
  console.log(`first Tab: ${m('firstTab')}; second Tab: ${m('secondTab')}; ` +
              `a Tab with the search below applied: ${m('tabFiltered')}`);
  const last = results[results.length - 1];
  console.log(`Shift+Tab as the first key (to ${last['shift:firstFocus'] || 'nothing'}): ` +
              `${m('shift:first')}; Tab out at the end: ${m('shift:out')}; Tab back in (to ` +
              `${last['shift:backFocus'] || 'nothing'}): ${m('shift:back')}; Shift+Tab out at ` +
              `the top: ${m('shift:leave')}; Shift+Tab back in (to ` +
              `${last['shift:againFocus'] || 'nothing'}): ${m('shift:again')}`);
  console.log(`search ${JSON.stringify(last.middle.toLowerCase())} (${last.searchShown} of ${rows} ` +
              `rows shown): ${m('search')}; clearing it (${last.clearShown} shown): ${m('clear')}`);
  const filters = Object.keys(last).filter((key) => key.startsWith('filter:'));
  console.log(`filters: ${filters.map((key) => `${key.slice(7)} (${last[`filterShown:${key.slice(7)}`]} ` +
              `shown) ${m(key)}, then Clear filters ${m(`clearFilters:${key.slice(7)}`)}`).join('; ')}`);
  console.log(`sorts: ${SORT_KEYS.map((key) => `${key} ${m(`sort:${key}`)} / descending ` +
              `${m(`sort:-${key}`)}`).join('; ')}; Clear filters after them: ${m('unsorted')}`);
  console.log(`follow #${last.middle}: ${m('fragment')}; collapse it: ${m('collapse')}; ` +
              `expand it again: ${m('expand')}`);
  console.log(`requests blocked besides the page: ${blocked}`);
}

await main();
