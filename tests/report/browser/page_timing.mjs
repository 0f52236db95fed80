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

// Leaving and entering the page by keyboard on a freshly loaded page: Shift+Tab as the first
// key (the focus leaves the page from its top), Tab (it comes back to the first control) and
// Shift+Tab from there (it leaves again), each pressed as a real key, with where the focus is
// after the Tab.
export async function timeShiftTabs(page) {
  const shiftTab = async () => {
    await page.keyboard.down('Shift');
    await page.keyboard.press('Tab');
    await page.keyboard.up('Shift');
  };
  const first = await timeFromOutside(page, shiftTab);
  await settle(page);
  const back = await timeFromOutside(page, () => page.keyboard.press('Tab'));
  const focused = await page.evaluate(() => document.activeElement.getAttribute('type') || '');
  await settle(page);
  const again = await timeFromOutside(page, shiftTab);
  return {first, back, again, focused};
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

// A click on the title column's sort button.
export async function timeSort(page) {
  return (await timeInside(page, `
    document.querySelector('[data-sort=title] button').click();`)).ms;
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

// Every figure above on a freshly loaded page: `middleId` is a requirement far down the
// page, searched for, followed by fragment and expanded. Each action starts once the page
// produces frames quickly again, as a reader's next action would, so that no figure holds
// what the action before left for the frames after its first.
export async function timeInteractions(page, middleId) {
  const load = await loadTimes(page);
  const tabs = await timeTabs(page);
  const search = await timeSearch(page, middleId.toLowerCase());
  await settle(page);
  const tabFiltered = await timeFromOutside(page, () => page.keyboard.press('Tab'));
  await settle(page);
  const clear = await timeSearch(page, '');
  await settle(page);
  const sort = await timeSort(page);
  await settle(page);
  const unsort = await timeSort(page);
  await settle(page);
  const fragment = await timeFragment(page, `#${middleId}`);
  await settle(page);
  const collapse = await timeExpand(page, middleId);
  await settle(page);
  const expand = await timeExpand(page, middleId);
  return {
    load: load.load, dcl: load.dcl, settled: load.settled, firstTab: tabs.first,
    secondTab: tabs.second, tabFiltered,
    search: search.ms, searchShown: search.shown, clear: clear.ms, clearShown: clear.shown,
    sort, unsort, fragment, collapse, expand,
  };
}
