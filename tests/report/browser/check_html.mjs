// The HTML report in a real browser: builds a fixture repository whose manifest tries to run
// script through its titles, ids and a signoff URL, runs `quillspan-report html` in it, and
// opens the page from a file:// URL in headless Chromium with every request intercepted.
// Checks: no request leaves the page, nothing from the repository runs as script, search and
// the fragment filters hide and show the right rows, a "#ID" link opens its row, and with
// JavaScript off every requirement is on the page, and the files not placement-judged are
// listed. A second fixture, made for its readers, checks the layout at 1280 and 390 px and
// printed, the marks of bidirectional controls, blank and view-like ids, a link followed
// twice, and the scope line; layout_checks.mjs checks pages of 6 and 11 stages. A page of 300
// requirements checks that a page in chunks ends up whole (its height, a capture far below the
// window, sorting) and that a sorted or filtered view prints at once, whole and in order, under
// a line that says what it shows; a page of 5,000 requirements and 8,000 findings checks that
// each interaction answers in time, that a sort puts every row in order at once, entering and
// leaving the page by keyboard, and what a reader types while the page loads.
//
// Usage: node check_html.mjs QUILLSPAN_REPORT [--keep]
// Exits 0 when every check passes; prints each failure and exits 1 otherwise.
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath, pathToFileURL} from 'node:url';

import {writeLargeRepository} from './large_repository.mjs';
import {checkLayout} from './layout_checks.mjs';
import {nextFrame, settle, timeInteractions, timeShiftTabs} from './page_timing.mjs';
import {printedText} from './printed_text.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const puppeteer = (await import(
    path.join(here, '../tools/node_modules/puppeteer-core/lib/esm/puppeteer/puppeteer-core.js')))
                      .default;

const CHROMIUM = '/usr/bin/chromium';
const CHROMIUM_FLAGS = [
  '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
];

const failures = [];
function expect(condition, message) {
  if (!condition) failures.push(message);
  console.log(`${condition ? 'ok  ' : 'FAIL'} ${message}`);
}

// A tag, written by a function so that this file holds none itself.
function tag(stage, id) {
  return `[${stage}->${id}]`;
}

const HOSTILE_ID = `<b onmouseover="window.__quillspanPwned='id'">REQ 9/é&`;
const REQUIREMENTS = [
  {id: 'REQ-AUTH-1', title: 'Lock the account after five failed logins', type: 'SAFETY',
   stages: ['doc', 'impl', 'unit']},
  {id: 'REQ-AUTH-2', title: 'Log every failed login', type: 'FEATURE', stages: ['impl', 'unit']},
  {id: 'REQ-UI-1', title: 'Show the lock-out message', type: 'FEATURE', stages: ['impl'],
   priority: 'should'},
  {id: 'REQ-XSS-1', title: `<img src=x onerror="window.__quillspanPwned='img';alert(1)">`,
   stages: ['doc'], priority: 'could'},
  {id: 'REQ-XSS-2', title: `</script><script>window.__quillspanPwned='script';alert(2)</script>`,
   stages: ['doc'], priority: 'could'},
  {id: HOSTILE_ID, title: 'An id that looks like markup', stages: ['doc'], priority: 'could'},
];
const SIGNOFF_URL = `javascript:window.__quillspanPwned='href';alert(3)`;

const toml = (text) => JSON.stringify(text);  // a TOML basic string is a JSON string here

function writeFixture(root) {
  const files = {
    'quillspan.toml': [
      '[types.SAFETY]', '', '[types.FEATURE]', '',
      ...REQUIREMENTS.flatMap((r) => [
        '[[requirements]]', `id = ${toml(r.id)}`, `title = ${toml(r.title)}`,
        ...(r.type ? [`type = ${toml(r.type)}`] : []),
        `required_stages = [${r.stages.map(toml).join(', ')}]`,
        ...(r.priority ? [`priority = ${toml(r.priority)}`] : []), '']),
      '[[signoffs]]', 'requirement = "REQ-XSS-1"', 'stage = "int"', `url = ${toml(SIGNOFF_URL)}`,
      '', '[[signoffs]]', 'requirement = "REQ-AUTH-1"', 'stage = "int"',
      'url = "https://ci.example.test/run/7"', '',
      '[[groups]]', 'name = "auth"', 'requirements = ["REQ-AUTH-1", "REQ-AUTH-2"]', '',
      '[[groups]]', 'name = "ui"', 'requirements = ["REQ-UI-1"]', '',
    ].join('\n'),
    'docs/auth.md': `# Accounts\n\nAn account locks after five failed logins. ${tag('doc', 'REQ-AUTH-1')}\n`,
    'src/auth.rs': [
      '// Account lock-out.', 'pub struct Account {', '    failures: u32,', '}', '',
      'impl Account {', `    // ${tag('impl', 'REQ-AUTH-1')}`,
      '    pub fn record_failure(&mut self) {', '        self.failures += 1;', '    }', '}', '',
      '#[cfg(test)]', 'mod tests {', `    // ${tag('unit', 'REQ-AUTH-1')}`, '    #[test]',
      '    fn locks() {}', '}', '',
    ].join('\n'),
    'src/log.py': `# ${tag('impl', 'REQ-AUTH-2')}\ndef log_failure():\n    return None\n`,
    // A file whose parse recovers from errors: its tags are not placement-judged.
    'src/broken.py': `# ${tag('impl', 'REQ-AUTH-2')}\ndef broken(:\n    return None\n`,
    'src/ui dir/lock#out.py': `# ${tag('impl', 'REQ-UI-1')}\ndef show():\n    return 1\n`,
  };
  for (const [name, text] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(path.join(root, name)), {recursive: true});
    fs.writeFileSync(path.join(root, name), text);
  }
}

function runReport(binary, root, args) {
  return execFileSync(binary, ['html', ...args], {cwd: root, maxBuffer: 1 << 28});
}

const sorted = (ids) => JSON.stringify([...ids].sort());

// Visible ids of the matrix, in page order.
async function shownIds(page) {
  return page.$$eval('.matrix .r', (groups) => groups.filter((g) => !g.hidden)
      .map((g) => g.firstElementChild.dataset.requirement));
}

// Whether the row of `id` is open, its evidence shown and its row in view; waits a moment,
// since a followed "#ID" link is handled by the page's hashchange event.
async function isOpen(page, id) {
  return page.waitForFunction((id) => {
    const row = [...document.querySelectorAll('.req')].find((r) => r.dataset.requirement === id);
    const evidence = row.nextElementSibling;
    const box = row.getBoundingClientRect();
    return row.parentElement.classList.contains('open') &&
        getComputedStyle(evidence).display !== 'none' && box.top >= 0 &&
        box.top < window.innerHeight;
  }, {timeout: 5000}, id).then(() => true, () => false);
}

// Opens `url` in a fresh page that records every request and aborts all but the page's own,
// and every dialog and policy violation.
async function openPage(browser, url, {javascript = true} = {}) {
  const page = await browser.newPage();
  await page.setViewport({width: 1280, height: 800});
  const log = {requests: [], dialogs: [], violations: [], errors: []};
  const own = url.split('#')[0];
  await page.setJavaScriptEnabled(javascript);
  await page.setRequestInterception(true);
  page.on('request', (request) => {
    if (request.url().split('#')[0] === own) {
      request.continue();
    } else {
      log.requests.push(request.url());
      request.abort();
    }
  });
  page.on('dialog', (dialog) => {
    log.dialogs.push(dialog.message());
    dialog.dismiss();
  });
  page.on('console', (message) => {
    if (/Content Security Policy/i.test(message.text())) log.violations.push(message.text());
  });
  page.on('pageerror', (error) => log.errors.push(error.message));
  await page.goto(url, {waitUntil: 'load'});
  return {page, log};
}

// [int->REQ-REPORT-HTML]
async function checkReport(binary, root, browser) {
  writeFixture(root);
  const first = runReport(binary, root, []);
  expect(first.equals(runReport(binary, root, [])), 'two runs write the same bytes');
  const pagePath = path.join(root, 'report.html');
  fs.writeFileSync(pagePath, first);
  const pageUrl = pathToFileURL(pagePath).href;
  const allIds = REQUIREMENTS.map((r) => r.id);
  {
    // (a) and (b): the page loads with no request, runs none of the repository's text, and
    // shows that text as written, also after every row has been opened and hovered.
    const {page, log} = await openPage(browser, pageUrl);
    expect((await page.evaluate(() => document.documentElement.className)) === 'js',
           'the page\'s own script runs under its Content-Security-Policy');
    expect((await shownIds(page)).length === allIds.length, 'every requirement is shown');
    const titles = await page.$$eval('.req', (rows) => Object.fromEntries(
        rows.map((r) => [r.dataset.requirement, r.children[1].textContent])));
    expect(REQUIREMENTS.every((r) => titles[r.id] === r.title),
           'every id and title shows as its own characters');
    const signoffShown = await page.$$eval('.ev li', (items, url) =>
        items.some((li) => li.textContent === `signoff ${url}` && !li.querySelector('a')), SIGNOFF_URL);
    expect(signoffShown, 'a javascript: signoff URL is text, not a link');
    expect((await page.$$eval('a', (links) => links.filter(
        (a) => !/^(https?:|file:)/.test(a.href)).map((a) => a.href))).length === 0,
           'every link is http(s) or a file beside the page');
    const ui = await page.$$eval('a', (links) => links.map((a) => a.getAttribute('href'))
        .filter((href) => href.startsWith('src/ui')));
    expect(ui.length > 0 && ui.every((href) => href.startsWith('src/ui%20dir/lock%23out.py#L')),
           `a path with a space and '#' links percent-encoded (${ui.join(', ')})`);
    // Markup that escaped its text could sit anywhere: every row and evidence item is
    // hovered and clicked, each attempt on its own.
    for (const element of [...await page.$$('.req'), ...await page.$$('.req a, .ev li')]) {
      await element.hover().catch(() => {});
      await element.click().catch(() => {});
    }
    await new Promise((resolve) => setTimeout(resolve, 200));
    expect((await page.evaluate(() => window.__quillspanPwned)) === undefined,
           'no text from the repository ran as script');
    expect(log.dialogs.length === 0, `no dialog opened (${log.dialogs.join(', ')})`);
    expect(log.violations.length === 0, `no Content-Security-Policy violation (${log.violations.join(' | ')})`);
    expect(log.errors.length === 0, `no script error (${log.errors.join(' | ')})`);

    // The files not placement-judged: a list under the note, closed until the reader opens it.
    const unjudged = () => page.$eval('.unjudged', (list) => list.innerText);
    const closed = await unjudged();
    await page.click('.unjudged summary');
    const opened = await unjudged();
    expect(/not placement-judged/.test(closed) && !closed.includes('src/broken.py') &&
               opened.includes('src/broken.py — the parse recovered from errors'),
           `the files not placement-judged are a list the reader opens (${opened.replace(/\s+/g, ' ')})`);

    // (c): the search box hides what does not match and clearing it shows everything again.
    await page.goto(pageUrl, {waitUntil: 'load'});
    await page.type('input[type=search]', 'LOCK');
    expect(sorted(await shownIds(page)) === sorted(['REQ-AUTH-1', 'REQ-UI-1']),
           `searching "LOCK" shows the two matching rows (${await shownIds(page)})`);
    await page.type('input[type=search]', ' out');
    expect(JSON.stringify(await shownIds(page)) === JSON.stringify(['REQ-UI-1']),
           'every word of the search must match');
    await page.$eval('input[type=search]', (input) => {
      input.value = '';
      input.dispatchEvent(new Event('input', {bubbles: true}));
    });
    expect((await shownIds(page)).length === allIds.length, 'clearing the search shows every row');

    // (f): the filters go into the fragment and come back from it.
    await page.select('select[name=status]', 'incomplete');
    await page.select('select[name=type]', 'FEATURE');
    const hash = await page.evaluate(() => location.hash);
    expect(hash === '#?status=incomplete&type=FEATURE', `the filters are in the fragment (${hash})`);
    expect(JSON.stringify(await shownIds(page)) === JSON.stringify(['REQ-AUTH-2']),
           `incomplete FEATURE rows: REQ-AUTH-2 alone (${await shownIds(page)})`);
    // The view's own form, and the form without "?" that links made before it still use.
    for (const fragment of ['#?q=log&missing=unit&group=auth', '#q=log&missing=unit&group=auth']) {
      const restored = await openPage(browser, `${pageUrl}${fragment}`);
      const controls = await restored.page.evaluate(() => ['q', 'missing', 'group', 'status'].map(
          (name) => document.querySelector(`[name=${name}]`).value));
      expect(JSON.stringify(controls) === JSON.stringify(['log', 'unit', 'auth', '']),
             `the fragment ${fragment} sets the filters on load (${controls})`);
      expect(JSON.stringify(await shownIds(restored.page)) === JSON.stringify(['REQ-AUTH-2']),
             'and shows only the rows they select');
      await restored.page.close();
    }

    // Sorting by id, twice: ascending then descending, the fragment keeping the order.
    await page.goto(pageUrl, {waitUntil: 'load'});
    await page.click('[data-sort=id] button');
    const ascending = await shownIds(page);
    await page.click('[data-sort=id] button');
    const descending = await shownIds(page);
    expect(JSON.stringify(ascending) === JSON.stringify([...descending].reverse()) &&
               ascending[0] === HOSTILE_ID,
           `sorting by id orders the rows both ways (${ascending})`);

    // (d): a "#ID" link opens its row: on load, from the findings table, and for an id that
    // needs percent-encoding. A row hidden by the filters is shown.
    const direct = await openPage(browser, `${pageUrl}#REQ-UI-1`);
    expect(await isOpen(direct.page, 'REQ-UI-1'), 'opening page#REQ-UI-1 opens and shows that row');
    await direct.page.close();
    await page.goto(pageUrl, {waitUntil: 'load'});
    await page.type('input[type=search]', 'REQ-UI');
    await page.click('.findings a[href="#REQ-AUTH-2"]');
    expect(await isOpen(page, 'REQ-AUTH-2'), 'a finding\'s requirement link opens that row');
    const hostileHref = await page.$$eval('.req', (rows, id) => rows.find(
        (r) => r.dataset.requirement === id).querySelector('a').getAttribute('href'), HOSTILE_ID);
    await page.goto(`${pageUrl}${hostileHref}`, {waitUntil: 'load'});
    expect(await isOpen(page, HOSTILE_ID), `the link of an id with markup and spaces opens it (${hostileHref})`);
    expect(log.requests.length === 0, `no request besides the page (${log.requests.join(', ')})`);
    await page.close();

    // (e): with JavaScript off the whole matrix, evidence and findings are on the page.
    const plain = await openPage(browser, pageUrl, {javascript: false});
    const still = await plain.page.evaluate(() => ({
      ran: document.documentElement.className,
      rows: [...document.querySelectorAll('.req')].filter((r) => getComputedStyle(r).display !== 'none' &&
          getComputedStyle(r.nextElementSibling).display !== 'none').map((r) => r.dataset.requirement),
      findings: document.querySelectorAll('.findings .f').length,
      text: document.body.innerText,
    }));
    expect(still.ran === '', 'with JavaScript off the script does not run');
    expect(/src\/broken\.py — the parse recovered from errors/.test(still.text),
           'with JavaScript off the files not placement-judged are listed, each with why');
    expect(sorted(still.rows) === sorted(allIds),
           'with JavaScript off every requirement and its evidence are shown');
    expect(still.findings > 0 && still.text.includes('Lock the account after five failed logins'),
           'with JavaScript off the findings and titles are readable');
    expect(plain.log.requests.length === 0, 'with JavaScript off no request either');
    await plain.page.close();
  }
}

// The fixture made for the page's readers: five stages, a title of 20 words and one of 4,000,
// a long path, bidirectional controls in a title and a path, an empty and a blank id, and an
// id that reads like a view.
const RLO = '\u202E';
const WORDS = 'the account service records every failed login with its time and source address ' +
              'so that an auditor can trace';
const LONG_TITLE = Array.from({length: 4000}, (_, i) => WORDS.split(' ')[i % 20]).join(' ');
const BIDI_TITLE = `Approved by security: no${RLO}sey`;
const BIDI_PATH = `src/report${RLO}sr.exe.rs`;
const LONG_PATH = 'docs/a-directory-whose-name-goes-on-and-on-for-quite-a-while/and-another-one-below-it/' +
                  'the-file-that-describes-the-requirement-in-more-words-than-a-path-should-hold.md';
const VIEW_ID = 'q=lock&status=incomplete';
const STAGES = ['doc', 'impl', 'unit', 'int', 'review'];

function writeReaderFixture(root) {
  const requirement = (id, title, stages) => [
    '[[requirements]]', `id = ${toml(id)}`, `title = ${toml(title)}`,
    `required_stages = [${stages.map(toml).join(', ')}]`, ''];
  const files = {
    'quillspan.toml': [
      '[stages.review]', '', '[placement]', 'enforce = "off"', '',
      ...requirement('REQ-WRAP-1', WORDS.split(' ').join(' '), STAGES),
      ...requirement('REQ-WRAP-2', LONG_TITLE, ['doc', 'impl']),
      ...requirement('REQ-BIDI-1', BIDI_TITLE, ['doc', 'impl']),
      ...requirement('', 'A requirement with an empty id', ['doc']),
      ...requirement('   ', 'A requirement with a blank id', ['doc']),
      ...requirement(VIEW_ID, 'A requirement whose id reads like a view', ['doc']),
      ...['int', 'review'].flatMap((stage) => [
        '[[signoffs]]', 'requirement = "REQ-WRAP-1"', `stage = "${stage}"`,
        `url = "https://ci.example.test/${stage}/1"`, '']),
      '[[groups]]', 'name = "reader"', 'requirements = ["REQ-WRAP-1", "REQ-BIDI-1"]', '',
    ].join('\n'),
    [LONG_PATH]: `# Wrapping\n\nTitles wrap. ${tag('doc', 'REQ-WRAP-1')} ${tag('doc', 'REQ-WRAP-2')} ` +
                 `${tag('doc', 'REQ-BIDI-1')}\n`,
    'src/wrap.py': `# ${tag('impl', 'REQ-WRAP-1')}\ndef wrap():\n    return 1\n`,
    'tests/wrap.py': `# ${tag('unit', 'REQ-WRAP-1')}\ndef test_wrap():\n    return 1\n`,
    [BIDI_PATH]: `// ${tag('impl', 'REQ-BIDI-1')}\npub fn approve() {}\n`,
  };
  for (const [name, text] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(path.join(root, name)), {recursive: true});
    fs.writeFileSync(path.join(root, name), text);
  }
}

// Runs in the page: the boxes and texts the layout checks read.
function measureLayout() {
  const width = window.innerWidth;
  const rowOf = (id) => [...document.querySelectorAll('.req')].find((r) => r.dataset.requirement === id);
  const right = (el) => el.getBoundingClientRect().right;
  // Every word of every column heading lies on one line.
  const broken = [];
  for (const heading of document.querySelectorAll('.head>*, .fhead>*, th, caption')) {
    const walker = document.createTreeWalker(heading, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      for (const match of node.data.matchAll(/\S+/g)) {
        const range = document.createRange();
        range.setStart(node, match.index);
        range.setEnd(node, match.index + match[0].length);
        const tops = new Set([...range.getClientRects()].map((r) => Math.round(r.top)));
        if (tops.size > 1) broken.push(match[0]);
      }
    }
  }
  const stageHeads = [...document.querySelectorAll('.head>*')].slice(5);
  return {
    width,
    scrollWidth: document.documentElement.scrollWidth,
    stageHeads: stageHeads.map((el) => right(el)),
    rowEnds: ['REQ-WRAP-1', 'REQ-WRAP-2'].map((id) => right(rowOf(id).lastElementChild)),
    longTitleHeight: rowOf('REQ-WRAP-2').children[1].getBoundingClientRect().height,
    legendRight: Math.max(...[...document.querySelectorAll('.legend span')].map(right)),
    broken,
    matrixWidth: document.querySelector('.matrix').getBoundingClientRect().width,
    findingsWidth: document.querySelector('.flist').getBoundingClientRect().width,
    height: document.documentElement.scrollHeight,
  };
}

// Runs in the page: whether the characters of `text` inside `selector`'s element (the first
// whose text holds it) run from left to right on the screen.
function readsInOrder([selector, text]) {
  const element = [...document.querySelectorAll(selector)].find((el) => el.textContent.includes(text));
  if (!element) return false;
  const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const start = node.data.indexOf(text);
    if (start < 0) continue;
    let last = -Infinity;
    for (let i = start; i < start + text.length; i++) {
      if (/\s/.test(node.data[i])) continue;
      const range = document.createRange();
      range.setStart(node, i);
      range.setEnd(node, i + 1);
      const left = range.getBoundingClientRect().left;
      if (left <= last) return false;
      last = left;
    }
    return true;
  }
  return false;
}

function isOpenRow(id) {
  const row = [...document.querySelectorAll('.req')].find((r) => r.dataset.requirement === id);
  return row.parentElement.classList.contains('open');
}

async function checkReaders(binary, root, browser) {
  writeReaderFixture(root);
  const pagePath = path.join(root, 'report.html');
  fs.writeFileSync(pagePath, runReport(binary, root, []));
  const pageUrl = pathToFileURL(pagePath).href;
  const {page, log} = await openPage(browser, pageUrl);

  // Layout at 1280 px: every stage column in view, even beside a title of 4,000 words.
  const wide = await page.evaluate(measureLayout);
  expect(wide.stageHeads.length === 5 && wide.stageHeads.every((r) => r <= wide.width) &&
             wide.rowEnds.every((r) => r <= wide.width),
         `at 1280 px the five stage columns are in view (${wide.stageHeads.map(Math.round)})`);
  expect(wide.scrollWidth <= wide.width, `at 1280 px the page does not scroll sideways (${wide.scrollWidth})`);
  expect(wide.longTitleHeight > 200, `a title of 4,000 words wraps (${Math.round(wide.longTitleHeight)} px high)`);
  expect(wide.broken.length === 0, `no heading breaks inside a word at 1280 px (${wide.broken})`);
  await page.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight));
  await nextFrame(page);
  const scrolled = await page.evaluate(measureLayout);
  expect(scrolled.matrixWidth === wide.matrixWidth && scrolled.findingsWidth === wide.findingsWidth &&
             scrolled.height === wide.height,
         'nothing changes width or height as the rows come into view');

  // Full-page screenshot: the part below the window is drawn, not blank.
  const shot = async (y) => (await page.screenshot({
    clip: {x: 0, y, width: 1280, height: 300}, captureBeyondViewport: true})).length;
  const top = await shot(0);
  const below = await shot(Math.min(wide.height - 300, 1400));
  expect(below > top / 4, `a screenshot below the window is drawn (${below} bytes against ${top} at the top)`);

  // Bidirectional controls: shown as marks, and the text around them keeps its order.
  await page.goto(`${pageUrl}#REQ-BIDI-1`, {waitUntil: 'load'});
  const bidi = await page.evaluate(() => ({
    title: [...document.querySelectorAll('.req')].find((r) => r.dataset.requirement === 'REQ-BIDI-1')
        .children[1].textContent,
    text: document.body.textContent,
  }));
  expect(bidi.title === 'Approved by security: no\u27E6RLO\u27E7sey' && !bidi.text.includes(RLO),
         `a title's right-to-left override is shown as a mark (${bidi.title})`);
  expect(await page.evaluate(readsInOrder, ['.req', 'no\u27E6RLO\u27E7sey']),
         'the title reads left to right in the order it is written');
  expect(await page.evaluate(readsInOrder, ['.ev li', 'src/report\u27E6RLO\u27E7sr.exe.rs:']),
         'the path reads left to right in the order it is written');

  // A finding's requirement link followed twice, the row closed in between.
  await page.goto(pageUrl, {waitUntil: 'load'});
  await page.click('.findings a[href="#REQ-WRAP-2"]');
  const first = await isOpen(page, 'REQ-WRAP-2');
  await page.evaluate(() => [...document.querySelectorAll('.req')]
      .find((r) => r.dataset.requirement === 'REQ-WRAP-2').children[1].click());
  const closed = !(await page.evaluate(isOpenRow, 'REQ-WRAP-2'));
  await page.click('.findings a[href="#REQ-WRAP-2"]');
  expect(first && closed && await isOpen(page, 'REQ-WRAP-2'),
         'a requirement link followed again after its row was closed opens the row again');

  // Empty and blank ids: no id attribute that HTML forbids, and their links open their rows.
  const badIds = await page.evaluate(() => [...document.querySelectorAll('[id]')]
      .filter((el) => el.id === '' || /\s/.test(el.id)).length);
  expect(badIds === 0, `no element has an empty id or one with whitespace (${badIds})`);
  for (const id of ['', '   ']) {
    await page.goto(pageUrl, {waitUntil: 'load'});
    await page.$$eval('.findings a', (links, id) => links.find((a) =>
        decodeURIComponent(a.getAttribute('href').slice(1)) === id).click(), id);
    expect(await isOpen(page, id), `the link of the requirement with id "${id}" opens its row`);
  }

  // An id that reads like a view: its link opens its row, and a view still reads as a view.
  await page.goto(pageUrl, {waitUntil: 'load'});
  await page.$$eval('.req a', (links, id) => links.find((a) => a.textContent === id).click(), VIEW_ID);
  expect(await isOpen(page, VIEW_ID) &&
             (await page.$eval('input[type=search]', (input) => input.value)) === '',
         `the link of the id "${VIEW_ID}" opens its row and sets no filter`);
  const view = await openPage(browser, `${pageUrl}#?q=lock`);
  const viewState = await view.page.evaluate(() => ({
    q: document.querySelector('input[type=search]').value,
    shown: [...document.querySelectorAll('.matrix .r')].filter((g) => !g.hidden).length,
  }));
  expect(viewState.q === 'lock' && viewState.shown === 1, `"#?q=lock" is a view (${JSON.stringify(viewState)})`);
  await view.page.close();

  // Layout at 390 px: the page never scrolls sideways; the matrix scrolls in its own box with
  // the requirement column in place.
  await page.setViewport({width: 390, height: 844});
  await page.goto(pageUrl, {waitUntil: 'load'});
  const narrow = await page.evaluate(measureLayout);
  expect(narrow.scrollWidth <= narrow.width, `at 390 px the page does not scroll sideways (${narrow.scrollWidth})`);
  expect(narrow.legendRight <= narrow.width, `at 390 px the legend wraps (${Math.round(narrow.legendRight)})`);
  expect(narrow.broken.length === 0, `no heading breaks inside a word at 390 px (${narrow.broken})`);
  const sticky = await page.evaluate(() => {
    const box = document.querySelector('.matrix').parentElement;
    const row = [...document.querySelectorAll('.req')].find((r) => r.dataset.requirement === 'REQ-WRAP-1');
    const before = row.lastElementChild.getBoundingClientRect().left;
    box.scrollLeft = 400;
    return {scrolls: box.scrollWidth > box.clientWidth, moved: before - row.lastElementChild.getBoundingClientRect().left,
            idLeft: row.firstElementChild.getBoundingClientRect().left - box.getBoundingClientRect().left};
  });
  expect(sticky.scrolls && sticky.moved > 300 && Math.abs(sticky.idLeft) < 2,
         `at 390 px the matrix scrolls in its box and its id column stays (${JSON.stringify(sticky)})`);

  // Printed: every stage column on the page and "✓ satisfied" whole.
  await page.setViewport({width: 1280, height: 800});
  await page.goto(pageUrl, {waitUntil: 'load'});
  const text = await printedText(page, path.join(root, 'report.pdf'));
  const header = text.split('\n').find((line) => line.includes('Requirement') && line.includes('Title')) || '';
  const satisfied = await page.$$eval('.c.ok', (cells) => cells.length);
  expect(STAGES.every((stage) => new RegExp(`\\b${stage}\\b`).test(header)),
         `printed, every stage column is on the page (${header.trim()})`);
  expect((text.match(/satisfied/g) || []).length >= satisfied + 1 && !/sati(?!sfied)/.test(text),
         `printed, "✓ satisfied" is whole in all ${satisfied} cells`);

  // The scope line: a scoped page says which options made it; the whole project's has none.
  const scopedPath = path.join(root, 'scoped.html');
  fs.writeFileSync(scopedPath, runReport(binary, root, ['--group', 'reader', '--ids', 'REQ-WRAP-1,REQ-BIDI-1']));
  const scoped = await openPage(browser, pathToFileURL(scopedPath).href);
  const scope = await scoped.page.$eval('.scope', (p) => p.textContent).catch(() => '');
  expect(scope === 'Scope: --group reader --ids REQ-WRAP-1,REQ-BIDI-1 — 2 of 6 requirements in quillspan.toml',
         `a scoped page says so above the matrix (${scope})`);
  expect(scoped.log.errors.length === 0 && scoped.log.requests.length === 0,
         'the scoped page runs without error or request');
  await scoped.page.close();
  await page.goto(pageUrl, {waitUntil: 'load'});
  expect(await page.$('.scope') === null, 'the page of the whole project has no scope line');
  expect(log.errors.length === 0 && log.violations.length === 0 && log.requests.length === 0,
         `no script error, policy violation or request (${[...log.errors, ...log.violations, ...log.requests]})`);
  await page.close();
}

// Bounds of the large page, in milliseconds: generous for a loaded two-core machine (each
// figure is 15-100 ms on an eight-core one under load), and far below what a page that lays
// out every row again (seconds, sorting too) or freezes on the first Tab (seconds to minutes)
// takes.
const LARGE_BOUNDS = {settled: 30000, firstTab: 2000, secondTab: 1000, tabFiltered: 1000,
                      fragment: 1000, collapse: 1000, expand: 1000, search: 1000, clear: 1000,
                      unsorted: 1000};
// Each filter, "Clear filters" after it, and each sort both ways.
const LARGE_BOUND_PER_ACTION = 1000;

// The rows of the matrix in the page's order, each as [id, title, type].
function matrixRows(page) {
  return page.evaluate(() => [...document.querySelectorAll('.matrix .req')].map(
      (row) => [row.dataset.requirement, row.children[1].textContent, row.dataset.type]));
}

// `rows` (in the report's order) sorted on column `column` of each, in either direction, as
// the page sorts: rows that compare equal keep the report's order.
function sortedRows(rows, column, descending) {
  const collator = new Intl.Collator('en', {numeric: true});
  return rows.map((row, index) => ({row, index})).sort((a, b) => {
    const c = collator.compare(a.row[column], b.row[column]);
    return (descending ? -c : c) || a.index - b.index;
  }).map(({row}) => row);
}

// Clicks the sort button of `column` (the first click sorts ascending, the next one
// descending) and checks the order of the matrix: right after the click every row is in the
// document once, in the new order, and at the next frame the rows in the window are drawn.
async function checkSort(page, label, reportOrder, column, descending) {
  const index = {title: 1, type: 2}[column];
  const expected = JSON.stringify(sortedRows(reportOrder, index, descending).map((row) => row[0]));
  const atOnce = await page.evaluate((column) => {
    document.querySelector(`[data-sort=${column}] button`).click();
    return JSON.stringify([...document.querySelectorAll('.matrix .req')].map((row) => row.dataset.requirement));
  }, column);
  expect(atOnce === expected, `${label}: right after the click, every row is in the document once, in order`);
  await nextFrame(page);
  const inView = await page.evaluate(() => [...document.querySelectorAll('.matrix .req')]
      .filter((row) => {
        const box = row.getBoundingClientRect();
        return box.height > 0 && box.bottom > 0 && box.top < window.innerHeight;
      }).map((row) => row.dataset.requirement));
  const expectedIds = JSON.parse(expected);
  const first = expectedIds.indexOf(inView[0]);
  expect(inView.length > 0 && first >= 0 &&
             JSON.stringify(inView) === JSON.stringify(expectedIds.slice(first, first + inView.length)),
         `${label}: at the next frame, the rows in the window are laid out in order (${inView.slice(0, 3)}…)`);
}

// The requirement ids of the synthetic repositories in printed `text`, in their order.
function printedIds(text) {
  return text.match(/\bREQ-L-\d+\b(?!-)/g) || [];
}

// Entering and leaving the page by keyboard. Coming in from either end is fast (a few tens
// of milliseconds here); leaving it at the top makes the browser look at every element of the
// page for a positive tabindex, laying out every chunk on its way (seconds here): that one
// is bounded loosely.
const KEYBOARD_BOUND = 2000;
const LEAVE_BOUND = 60000;

async function checkLargePage(binary, root, browser) {
  writeLargeRepository(root, {requirements: 5000, findings: 8000});
  const pagePath = path.join(root, 'report.html');
  fs.writeFileSync(pagePath, runReport(binary, root, []));
  const {page} = await openPage(browser, pathToFileURL(pagePath).href);
  const counts = await page.evaluate(() => [document.querySelectorAll('.matrix .req').length,
                                            document.querySelectorAll('.findings .f').length]);
  expect(counts[0] === 5000 && counts[1] === 8000, `the large page has 5,000 requirements and 8,000 findings (${counts})`);
  const reportOrder = await matrixRows(page);
  await settle(page);
  const times = await timeInteractions(page, 'REQ-L-2500');
  const perAction = Object.keys(times).filter((name) => /^(filter|clearFilters|sort):/.test(name));
  expect(perAction.length === 18, `every filter and sort is timed (${perAction})`);
  for (const [name, bound] of [...Object.entries(LARGE_BOUNDS),
                               ...perAction.map((name) => [name, LARGE_BOUND_PER_ACTION])]) {
    expect(times[name] <= bound, `5,000 requirements: ${name} ${Math.round(times[name])} ms (bound ${bound} ms)`);
  }
  console.log(`     (load event ${Math.round(times.load)} ms)`);

  // Sorting a page of chunks: halfway down, by type (many ties) both ways, then by title.
  await page.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight / 4));
  await settle(page);
  await checkSort(page, '5,000 requirements, by type', reportOrder, 'type', false);
  await checkSort(page, '5,000 requirements, by type descending', reportOrder, 'type', true);
  await checkSort(page, '5,000 requirements, by title', reportOrder, 'title', false);

  // Entering and leaving the page by keyboard, on a freshly loaded page (without the fragment
  // the interactions above left in the address). The last control is the last finding's
  // location. The browser either takes the focus out of the page at its top or wraps around to
  // its end; either way, the focus comes back at the last control.
  await page.goto('about:blank');
  await page.goto(pathToFileURL(pagePath).href, {waitUntil: 'load'});
  await settle(page);
  const last = await page.evaluate(() => [...document.querySelectorAll('.findings a')].pop().getAttribute('href'));
  const keys = await timeShiftTabs(page);
  expect(keys.firstFocus === last, `Shift+Tab as the first key reaches the last control (${keys.firstFocus}, ${last})`);
  expect(keys.outFocus === '' || keys.outFocus === 'q', `Tab from the last control leaves the page or wraps (${keys.outFocus})`);
  expect(keys.backFocus === 'q', `Tab back into the page reaches the search box (${keys.backFocus})`);
  expect(keys.leaveFocus === last || (keys.leaveFocus === '' && keys.againFocus === last),
         `Shift+Tab back into the page from its end reaches the last control (${keys.leaveFocus}, ${keys.againFocus})`);
  for (const name of ['first', 'out', 'back']) {
    expect(keys[name] <= KEYBOARD_BOUND,
           `5,000 requirements: keyboard ${name} ${Math.round(keys[name])} ms (bound ${KEYBOARD_BOUND} ms)`);
  }
  expect(keys.leave <= LEAVE_BOUND, `5,000 requirements: Shift+Tab out at the top ${Math.round(keys.leave)} ms (bound ${LEAVE_BOUND} ms)`);

  // What the reader types and chooses while the page loads is kept and applied; a fragment in
  // the address wins over it. The page is served in two parts, the second only once the reader
  // has typed, so that the script has not started yet when the keys come.
  const html = fs.readFileSync(pagePath);
  const cut = html.indexOf('<p class="view"');
  for (const fragment of ['', '#?q=REQ-L-77']) {
    let release;
    const typed = new Promise((resolve) => { release = resolve; });
    const server = http.createServer(async (request, response) => {
      response.writeHead(200, {'content-type': 'text/html; charset=utf-8'});
      response.write(html.subarray(0, cut));
      await typed;
      response.end(html.subarray(cut));
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    const early = await browser.newPage();
    try {
      const loading = early.goto(`http://127.0.0.1:${server.address().port}/report.html${fragment}`,
                                 {waitUntil: 'load'});
      await early.waitForSelector('select[name=type]');
      const state = await early.evaluate(() => document.readyState);
      await early.focus('input[type=search]');
      await early.keyboard.type('req-l-4243');
      await early.select('select[name=type]', 'FEATURE');
      release();
      await loading;
      const after = await early.evaluate(() => ({
        q: document.querySelector('input[name=q]').value,
        type: document.querySelector('select[name=type]').value,
        shown: [...document.querySelectorAll('.matrix .r')].filter((g) => !g.hidden)
            .map((g) => g.firstElementChild.dataset.requirement),
        hash: location.hash,
      }));
      expect(state === 'loading', `the reader types before the page has loaded (${state})`);
      const seen = JSON.stringify(after).slice(0, 160);
      if (fragment) {
        expect(after.q === 'REQ-L-77' && after.type === '' && after.shown.length === 11,
               `typing during the load, with the fragment ${fragment}: the fragment's view is shown (${seen})`);
      } else {
        expect(after.q === 'req-l-4243' && after.type === 'FEATURE' &&
                   JSON.stringify(after.shown) === '["REQ-L-4243"]' &&
                   after.hash === '#?q=req-l-4243&type=FEATURE',
               `typing during the load: what was typed and chosen is kept, applied and in the address (${seen})`);
      }
    } finally {
      release();
      await early.close();
      server.close();
    }
  }
  await page.close();
}

// A page of 300 requirements and 480 findings: its rows come in chunks, and the page renders
// them all while idle, so that its height holds still and a capture of any part of it is drawn.
async function checkMediumPage(binary, root, browser) {
  writeLargeRepository(root, {requirements: 300, findings: 480});
  const pagePath = path.join(root, 'report.html');
  fs.writeFileSync(pagePath, runReport(binary, root, []));
  const {page} = await openPage(browser, pathToFileURL(pagePath).href);
  const reportOrder = await matrixRows(page);
  // Every chunk rendered for good (class "v") once the page has been idle for a while.
  const whole = () => page.waitForFunction(
      () => document.querySelectorAll('.k').length > 0 && document.querySelectorAll('.k:not(.v)').length === 0,
      {timeout: 60000, polling: 100}).then(() => true, () => false);
  expect(await whole(), '300 requirements: the page renders every chunk while idle');
  const height = () => page.evaluate(() => document.documentElement.scrollHeight);
  const before = await height();
  const heights = [];
  for (const part of [0.25, 0.5, 0.75, 1]) {
    await page.evaluate((part) => window.scrollTo(0, document.documentElement.scrollHeight * part), part);
    await nextFrame(page);
    heights.push(await height());
  }
  expect(heights.every((h) => h === before),
         `300 requirements: the height holds still while scrolling (${before}: ${heights})`);
  await page.evaluate(() => window.scrollTo(0, 0));
  await nextFrame(page);
  const shot = async (y) => (await page.screenshot({
    clip: {x: 0, y, width: 1280, height: 300}, captureBeyondViewport: true})).length;
  const top = await shot(0);
  for (const y of [Math.round(before / 2), before - 600]) {
    const size = await shot(y);
    expect(size > top / 4, `300 requirements: a capture at ${y} px of ${before} is drawn (${size} bytes against ${top} at the top)`);
  }
  await checkSort(page, '300 requirements, by title', reportOrder, 'title', false);
  await checkSort(page, '300 requirements, by title descending', reportOrder, 'title', true);
  expect(await whole(), '300 requirements: after sorting, every chunk is rendered again');
  await page.close();

  // Printed at once after the load of a sorted view, and of a filtered one: every row the
  // view shows, in its order, under a line that says what the view is.
  const matrixPart = (text) => text.split(/^\s*Findings\s*$/m)[0];
  for (const [fragment, statement, expected] of [
    ['#?sort=-title', '300 of 300 requirements · sorted by Title, descending',
     sortedRows(reportOrder, 1, true).map((row) => row[0])],
    ['#?group=part-3&sort=title', '30 of 300 requirements · group: part-3 · sorted by Title',
     sortedRows(reportOrder, 1, false).map((row) => row[0]).filter((id) => (Number(id.slice(6)) - 1) % 10 === 3)],
  ]) {
    const printed = await browser.newPage();
    await printed.setViewport({width: 1280, height: 800});
    await printed.goto(pathToFileURL(pagePath).href + fragment, {waitUntil: 'load'});
    const text = await printedText(printed, path.join(root, 'printed.pdf'));
    const ids = printedIds(matrixPart(text));
    expect(JSON.stringify(ids) === JSON.stringify(expected),
           `printed at once after loading ${fragment}: all ${expected.length} rows in the view's order (${ids.length} printed: ${ids.slice(0, 3)}…)`);
    expect(text.replace(/\s+/g, ' ').includes(statement),
           `printed after loading ${fragment}: "${statement}" above the rows`);
    await printed.close();
  }
}

const args = process.argv.slice(2);
if (args.length < 1) {
  console.error('usage: node check_html.mjs QUILLSPAN_REPORT [--keep]');
  process.exit(2);
}
const root = fs.mkdtempSync(path.join(os.tmpdir(), 'quillspan-html-check-'));
const browser = await puppeteer.launch({
  executablePath: CHROMIUM,
  headless: true,
  args: CHROMIUM_FLAGS,
  userDataDir: path.join(root, 'chromium-profile'),
});
try {
  const binary = path.resolve(args[0]);
  for (const [name, check] of [['hostile', checkReport], ['readers', checkReaders],
                               ['medium', checkMediumPage], ['large', checkLargePage]]) {
    fs.mkdirSync(path.join(root, name));
    await check(binary, path.join(root, name), browser);
  }
  await checkLayout(binary, path.join(root, 'layout'), browser, expect);
} catch (error) {
  failures.push(String(error && error.stack || error));
  console.log(`FAIL ${error && error.stack || error}`);
} finally {
  await browser.close();
  if (args.includes('--keep')) {
    console.log(`fixture kept in ${root}`);
  } else {
    fs.rmSync(root, {recursive: true, force: true});
  }
}
console.log(failures.length === 0 ? 'all checks passed' : `${failures.length} check(s) failed`);
process.exit(failures.length === 0 ? 0 : 1);
