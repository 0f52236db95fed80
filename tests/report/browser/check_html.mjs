// The HTML report in a real browser: builds a fixture repository whose manifest tries to run
// script through its titles, ids and a signoff URL, runs `quillspan-report html` in it, and
// opens the page from a file:// URL in headless Chromium with every request intercepted.
// Checks: no request leaves the page, nothing from the repository runs as script, search and
// the fragment filters hide and show the right rows, a "#ID" link opens its row, and with
// JavaScript off every requirement is on the page.
//
// Usage: node check_html.mjs QUILLSPAN_REPORT [--keep]
// Exits 0 when every check passes; prints each failure and exits 1 otherwise.
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath, pathToFileURL} from 'node:url';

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
async function checkReport(binary, root) {
  writeFixture(root);
  const first = runReport(binary, root, []);
  expect(first.equals(runReport(binary, root, [])), 'two runs write the same bytes');
  const pagePath = path.join(root, 'report.html');
  fs.writeFileSync(pagePath, first);
  const pageUrl = pathToFileURL(pagePath).href;
  const allIds = REQUIREMENTS.map((r) => r.id);

  const browser = await puppeteer.launch({
    executablePath: CHROMIUM,
    headless: true,
    args: CHROMIUM_FLAGS,
    userDataDir: path.join(root, 'chromium-profile'),
  });
  try {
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
    expect(hash === '#status=incomplete&type=FEATURE', `the filters are in the fragment (${hash})`);
    expect(JSON.stringify(await shownIds(page)) === JSON.stringify(['REQ-AUTH-2']),
           `incomplete FEATURE rows: REQ-AUTH-2 alone (${await shownIds(page)})`);
    const restored = await openPage(browser, `${pageUrl}#q=log&missing=unit&group=auth`);
    const controls = await restored.page.evaluate(() => ['q', 'missing', 'group', 'status'].map(
        (name) => document.querySelector(`[name=${name}]`).value));
    expect(JSON.stringify(controls) === JSON.stringify(['log', 'unit', 'auth', '']),
           `a fragment sets the filters on load (${controls})`);
    expect(JSON.stringify(await shownIds(restored.page)) === JSON.stringify(['REQ-AUTH-2']),
           'and shows only the rows they select');
    await restored.page.close();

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
    expect(sorted(still.rows) === sorted(allIds),
           'with JavaScript off every requirement and its evidence are shown');
    expect(still.findings > 0 && still.text.includes('Lock the account after five failed logins'),
           'with JavaScript off the findings and titles are readable');
    expect(plain.log.requests.length === 0, 'with JavaScript off no request either');
    await plain.page.close();
  } finally {
    await browser.close();
  }
}

const args = process.argv.slice(2);
if (args.length < 1) {
  console.error('usage: node check_html.mjs QUILLSPAN_REPORT [--keep]');
  process.exit(2);
}
const root = fs.mkdtempSync(path.join(os.tmpdir(), 'quillspan-html-check-'));
try {
  await checkReport(path.resolve(args[0]), root);
} catch (error) {
  failures.push(String(error && error.stack || error));
  console.log(`FAIL ${error && error.stack || error}`);
} finally {
  if (args.includes('--keep')) {
    console.log(`fixture kept in ${root}`);
  } else {
    fs.rmSync(root, {recursive: true, force: true});
  }
}
console.log(failures.length === 0 ? 'all checks passed' : `${failures.length} check(s) failed`);
process.exit(failures.length === 0 ? 0 : 1);
