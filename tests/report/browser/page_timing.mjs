// Times what a reader does on the HTML page, in a puppeteer page that has loaded it: each
// figure runs from the action to the first frame painted after it (a requestAnimationFrame
// callback and a task after it), in milliseconds. Shared by the browser test, which bounds
// the figures, and bench/html_timing.mjs, which reports them.

// Resolves once the page has produced the next frame after everything queued so far.
export async function nextFrame(page) {
  await page.evaluate(() => new Promise(
      (resolve) => requestAnimationFrame(() => setTimeout(resolve, 0))));
}

// Wall-clock time of `action` (run from this process) up to the next frame.
async function timeFromOutside(page, action) {
  const start = performance.now();
  await action();
  await nextFrame(page);
  return performance.now() - start;
}

// Time, measured inside the page, from running `body` (a function of the page's document
// passed as text) to the next frame; what `body` returns comes back as `result`.
async function timeInside(page, body, argument) {
  return page.evaluate(async (body, argument) => {
    const run = new Function('argument', body);
    const start = performance.now();
    const result = run(argument);
    await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
    return {ms: performance.now() - start, result};
  }, body, argument);
}

// Waits until the page produces frames quickly again (the first layout and paint of a large
// page run on after its load event) and returns the time since navigation start.
export async function settle(page) {
  for (let i = 0; i < 50; i++) {
    const start = performance.now();
    await nextFrame(page);
    if (performance.now() - start < 50) break;
  }
  return page.evaluate(() => performance.now());
}

// The load of the page: navigation start to the end of DOMContentLoaded, to the end of its
// load event, and to the first quick frame after it.
export async function loadTimes(page) {
  const settled = await settle(page);
  return page.evaluate((settled) => {
    const entry = performance.getEntriesByType('navigation')[0];
    return {load: entry.loadEventEnd, dcl: entry.domContentLoadedEventEnd, settled};
  }, settled);
}

// The first and the second Tab after the load has settled (focus moves to the first and the
// second control), each pressed as a real key.
export async function timeTabs(page) {
  const first = await timeFromOutside(page, () => page.keyboard.press('Tab'));
  const second = await timeFromOutside(page, () => page.keyboard.press('Tab'));
  return {first, second};
}

// What has the focus: the name of a control, the href of a link, or "" for nothing.
function focusedName(page) {
  return page.evaluate(() => {
    const active = document.activeElement;
    if (!active || active === document.body) return '';
    return active.getAttribute('name') || active.getAttribute('href') || active.tagName;
  });
}

// Entering and leaving the page by keyboard on a freshly loaded page, each key pressed as a
// real key: Shift+Tab as the first key (the focus comes in at the page's last control), Tab
// from there (it leaves the page at its end), Tab (it comes back at the first control),
// Shift+Tab from there (it leaves at the top) and Shift+Tab (it comes back at the last
// control). Returns each time and where the focus was after each key.
export async function timeShiftTabs(page) {
  const shiftTab = async () => {
    await page.keyboard.down('Shift');
    await page.keyboard.press('Tab');
    await page.keyboard.up('Shift');
  };
  const result = {};
  for (const [name, key] of [['first', shiftTab], ['out', () => page.keyboard.press('Tab')],
                             ['back', () => page.keyboard.press('Tab')], ['leave', shiftTab],
                             ['again', shiftTab]]) {
    await settle(page);
    result[name] = await timeFromOutside(page, key);
    result[`${name}Focus`] = await focusedName(page);
  }
  return result;
}

// Sets the search box to `query` as typing would and returns the time to the next frame and
// how many rows are shown then.
export async function timeSearch(page, query) {
  const {ms, result} = await timeInside(page, `
    const input = document.querySelector('input[type=search]');
    input.value = argument;
    input.dispatchEvent(new Event('input', {bubbles: true}));
    return [...document.querySelectorAll('.matrix .r')].filter((g) => !g.hidden).length;`, query);
  return {ms, shown: result};
}

// A click on the sort button of column `key` ("id", "title", "type", "groups" or
// "priority"): the first sorts ascending, the next one descending.
export async function timeSort(page, key = 'title') {
  return (await timeInside(page, `
    document.querySelector('[data-sort="' + argument + '"] button').click();`, key)).ms;
}

// Chooses `value` in the filter `name` as a reader would and returns the time to the next
// frame and how many rows are shown then.
export async function timeFilter(page, name, value) {
  const {ms, result} = await timeInside(page, `
    const select = document.querySelector('select[name="' + argument[0] + '"]');
    select.value = argument[1];
    select.dispatchEvent(new Event('input', {bubbles: true}));
    return [...document.querySelectorAll('.matrix .r')].filter((g) => !g.hidden).length;`,
  [name, value]);
  return {ms, shown: result};
}

// A click on "Clear filters".
export async function timeClearFilters(page) {
  return (await timeInside(page, `document.querySelector('.filters .reset').click();`)).ms;
}

// A click on the row of requirement `id`, which expands (or collapses) it.
export async function timeExpand(page, id) {
  return (await timeInside(page, `
    const row = [...document.querySelectorAll('.req')].find((r) => r.dataset.requirement === argument);
    row.children[1].click();`, id)).ms;
}

// Following the fragment `hash` (such as "#REQ-1"), as a link to it does.
export async function timeFragment(page, hash) {
  return (await timeInside(page, `location.hash = argument;`, hash)).ms;
}

// The filters a reader would try: each select's first value.
async function filterChoices(page) {
  return page.evaluate(() => [...document.querySelectorAll('.filters select')].map(
      (select) => [select.name, select.options.length > 1 ? select.options[1].value : '']).filter(
      ([, value]) => value));
}

export const SORT_KEYS = ['id', 'title', 'type', 'groups', 'priority'];

// Every figure above on a freshly loaded page: `middleId` is a requirement far down the
// page, searched for, followed by fragment and expanded. Each action starts once the page
// produces frames quickly again, as a reader's next action would, so that no figure holds
// what the action before left for the frames after its first. Filters and sorts give one
// figure each ("filter:status", "clearFilters:status", "sort:title", "sort:-title").
export async function timeInteractions(page, middleId) {
  const load = await loadTimes(page);
  const tabs = await timeTabs(page);
  const search = await timeSearch(page, middleId.toLowerCase());
  await settle(page);
  const tabFiltered = await timeFromOutside(page, () => page.keyboard.press('Tab'));
  await settle(page);
  const clear = await timeSearch(page, '');
  const result = {
    load: load.load, dcl: load.dcl, settled: load.settled, firstTab: tabs.first,
    secondTab: tabs.second, tabFiltered,
    search: search.ms, searchShown: search.shown, clear: clear.ms, clearShown: clear.shown,
  };
  for (const [name, value] of await filterChoices(page)) {
    await settle(page);
    const filtered = await timeFilter(page, name, value);
    result[`filter:${name}`] = filtered.ms;
    result[`filterShown:${name}`] = filtered.shown;
    await settle(page);
    result[`clearFilters:${name}`] = await timeClearFilters(page);
  }
  for (const key of SORT_KEYS) {
    await settle(page);
    result[`sort:${key}`] = await timeSort(page, key);
    await settle(page);
    result[`sort:-${key}`] = await timeSort(page, key);
  }
  await settle(page);
  result.unsorted = await timeClearFilters(page);
  await settle(page);
  result.fragment = await timeFragment(page, `#${middleId}`);
  await settle(page);
  result.collapse = await timeExpand(page, middleId);
  await settle(page);
  result.expand = await timeExpand(page, middleId);
  return result;
}
