// The layout of the HTML page with many stages, on screen and printed. Two fixture pages, of
// 6 and of 11 stages, with stage names longer than their column and ids and finding codes
// that break at a hyphen or underscore when given the chance.
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import {pathToFileURL} from 'node:url';
import zlib from 'node:zlib';

import {printedText} from './printed_text.mjs';

// A tag, written by a function so that this file holds none itself.
function tag(stage, id) {
  return `[${stage}->${id}]`;
}

const BUILT_IN = ['doc', 'impl', 'unit', 'int'];
export const CUSTOM_STAGES = ['accessibility', 'design', 'documentation', 'localisation',
                              'performance', 'security-review', 'usability'];

// The requirements of the fixture: ids of the shape readers use, titles from 3 to 30 words
// (one of them over 25 words and one with "and", which lint reports as requirement_quality
// findings), each requiring some stages and having evidence for some.
const TITLE_WORDS = ('store every blob in the content addressed area so that a later read finds ' +
                     'it by digest without scanning the index of the whole repository again').split(' ');
function fixtureRequirements(stages) {
  const custom = stages.filter((s) => !BUILT_IN.includes(s));
  const areas = ['STORAGE', 'AUTH', 'ACCESSIBILITY', 'UI', 'SYNC', 'EXPORT'];
  const rows = [];
  for (let i = 0; i < 14; i++) {
    const words = 3 + (i * 7) % 28;
    const title = TITLE_WORDS.concat(TITLE_WORDS).slice(i % 5, i % 5 + words).join(' ');
    const required = stages.filter((s, j) => (i + j) % 3 !== 0);
    // Evidence for about half of the stages: some required (satisfied), some not (extra).
    const tagged = stages.filter((s, j) => (i * 5 + j * 3) % 4 < 2);
    rows.push({id: `REQ-${areas[i % areas.length]}-${101 + i * 7}`,
               title: i === 4 ? 'Export the matrix and the findings' : title[0].toUpperCase() + title.slice(1),
               type: ['FEATURE', 'SECURITY', 'USABILITY'][i % 3],
               groups: i % 4 === 0 ? ['storage', 'release-2'] : ['ui'],
               priority: ['must', 'should', 'could'][i % 3], required, tagged, custom});
  }
  return rows;
}

// Writes a repository of the fixture requirements over `stages` (the built-in ones and any
// of CUSTOM_STAGES) into `root`.
export function writeStagesFixture(root, stages) {
  const rows = fixtureRequirements(stages);
  const quote = (text) => JSON.stringify(text);
  const manifest = ['[types.FEATURE]', '', '[types.SECURITY]', '', '[types.USABILITY]', '',
                    ...stages.filter((s) => !BUILT_IN.includes(s)).flatMap((s) => [`[stages.${s}]`, '']),
                    '[placement]', 'enforce = "off"', ''];
  for (const r of rows) {
    manifest.push('[[requirements]]', `id = ${quote(r.id)}`, `title = ${quote(r.title)}`,
                  `type = ${quote(r.type)}`, `required_stages = [${r.required.map(quote).join(', ')}]`,
                  `priority = ${quote(r.priority)}`, '');
  }
  for (const group of ['storage', 'release-2', 'ui']) {
    const members = rows.filter((r) => r.groups.includes(group)).map((r) => quote(r.id));
    manifest.push('[[groups]]', `name = ${quote(group)}`, `requirements = [${members.join(', ')}]`, '');
  }
  const files = {'quillspan.toml': manifest.join('\n')};
  const add = (name, line) => { files[name] = (files[name] || '') + line; };
  for (const r of rows) {
    for (const stage of r.tagged) {
      if (stage === 'impl' || stage === 'int') {
        add(`src/${stage}.py`, `# ${tag(stage, r.id)}\ndef f_${r.id.replace(/-/g, '_')}():\n    return 1\n\n`);
      } else if (stage === 'unit') {
        add('tests/unit.py', `# ${tag(stage, r.id)}\ndef test_${r.id.replace(/-/g, '_')}():\n    return 1\n\n`);
      } else {
        add(`docs/${stage}.md`, `- ${r.id} ${tag(stage, r.id)}\n`);
      }
    }
  }
  for (const [name, text] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(path.join(root, name)), {recursive: true});
    fs.writeFileSync(path.join(root, name), text);
  }
  return rows;
}

// The colours of report.css in the light scheme: the lines, and the fills of the cells.
const LINE = [0xd1, 0xd9, 0xe0];

// Decodes a PNG screenshot (8 bits per channel, RGB or RGBA, not interlaced) into its width,
// height, channel count and pixel bytes.
function decodePng(buffer) {
  const width = buffer.readUInt32BE(16);
  const height = buffer.readUInt32BE(20);
  const channels = {2: 3, 6: 4}[buffer[25]];
  if (buffer[24] !== 8 || !channels || buffer[28] !== 0) throw new Error('unexpected PNG format');
  const parts = [];
  for (let at = 8; at < buffer.length;) {
    const length = buffer.readUInt32BE(at);
    if (buffer.toString('latin1', at + 4, at + 8) === 'IDAT') parts.push(buffer.subarray(at + 8, at + 8 + length));
    at += length + 12;
  }
  const raw = zlib.inflateSync(Buffer.concat(parts));
  const stride = width * channels;
  const pixels = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? pixels[y * stride + i - channels] : 0;
      const b = y > 0 ? pixels[(y - 1) * stride + i] : 0;
      const c = i >= channels && y > 0 ? pixels[(y - 1) * stride + i - channels] : 0;
      let predictor = 0;
      if (filter === 1) predictor = a;
      else if (filter === 2) predictor = b;
      else if (filter === 3) predictor = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        predictor = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      pixels[y * stride + i] = (line[i] + predictor) & 0xff;
    }
  }
  return {width, height, channels, pixels};
}

function pixel(image, x, y) {
  const at = (y * image.width + x) * image.channels;
  return [image.pixels[at], image.pixels[at + 1], image.pixels[at + 2]];
}

const distance = (p, q) => Math.hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]);

// Opens `file` in a page of `width` CSS px at `scale` device pixels per px, with every
// request other than the page itself aborted and counted.
async function openAt(browser, file, {width, height = 900, scale = 1}) {
  const page = await browser.newPage();
  const requests = [];
  const own = pathToFileURL(file).href;
  await page.setRequestInterception(true);
  page.on('request', (request) => {
    if (request.url().split('#')[0] === own) {
      request.continue();
    } else {
      requests.push(request.url());
      request.abort();
    }
  });
  await page.setViewport({width, height, deviceScaleFactor: scale});
  await page.goto(own, {waitUntil: 'load'});
  return {page, requests};
}

// Runs in the page: what the screen checks read. Texts that must stay whole (stage headings,
// ids, finding codes) each lie on one line inside their cell; `chars` is how many characters
// of the title's font a line of the title column holds.
function measureScreen() {
  const rects = (element) => {
    const range = document.createRange();
    range.selectNodeContents(element);
    return [...range.getClientRects()].filter((r) => r.width > 0);
  };
  // A text that is whole: on one line, inside `cell`.
  const whole = (text, cell) => {
    const parts = rects(text);
    const box = cell.getBoundingClientRect();
    return parts.length === 1 && parts[0].left >= box.left - 0.5 && parts[0].right <= box.right + 0.5 &&
        parts[0].top >= box.top - 0.5 && parts[0].bottom <= box.bottom + 0.5;
  };
  const box = document.querySelector('.matrix').parentElement;
  const heads = [...document.querySelectorAll('.head>*')].slice(5);
  const title = document.querySelector('.req').children[1];
  const style = getComputedStyle(title);
  const context = document.createElement('canvas').getContext('2d');
  context.font = `${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
  const sample = 'the content addressed area so that a later read finds it by digest';
  const contentWidth = title.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
  return {
    width: window.innerWidth,
    pageWidth: document.documentElement.scrollWidth,
    boxWidth: box.clientWidth,
    matrixWidth: box.scrollWidth,
    chars: contentWidth / (context.measureText(sample).width / sample.length),
    headings: heads.map((h) => [h.textContent, whole(h, h), Math.round(h.offsetWidth), Math.round(h.offsetHeight)]),
    cutIds: [...document.querySelectorAll('.req>:first-child a, .f>:nth-child(3)>a, .f>:nth-child(3):not(:has(a))')]
        .filter((a) => a.textContent && !whole(a, a.closest('[role]'))).map((a) => a.textContent),
    cutCodes: [...document.querySelectorAll('.f code')].filter((c) => !whole(c, c.parentElement))
        .map((c) => c.textContent),
  };
}

// Runs in the page: where each line between two rows of the matrix should be, for every cell
// of the lower row that is in view: a point just inside the cell's right padding (clear of
// its text) at the cell's top edge, in CSS px of the window.
function rowBoundaries() {
  const box = document.querySelector('.matrix').parentElement.getBoundingClientRect();
  const rows = [...document.querySelectorAll('.req')];
  const points = [];
  for (let i = 1; i < rows.length; i++) {
    [...rows[i].children].forEach((cell, column) => {
      const r = cell.getBoundingClientRect();
      const x = r.right - 4;
      if (x < Math.max(box.left, 0) + 2 || x > Math.min(box.right, window.innerWidth) - 2 ||
          r.top < 4 || r.top > window.innerHeight - 4) {
        return;
      }
      points.push({x, y: r.top, row: rows[i].dataset.requirement, column});
    });
  }
  return points;
}

// The row boundaries of `points` at which no device pixel near the boundary has the colour of
// the lines, in a screenshot taken at `scale` device pixels per CSS px. A line that falls part
// way into two device pixels is drawn as two lighter ones, so a pixel counts as the line when
// it lies at least half-way from the fills of both cells (sampled 3 px above and below) to
// the colour of the lines.
function missingLines(png, points, scale) {
  const image = decodePng(png);
  const at = (x, y) => pixel(image, Math.round(x * scale), Math.min(image.height - 1, Math.round(y * scale)));
  const towardLine = (p, fill) => {
    const d = LINE.map((l, i) => l - fill[i]);
    const length = d.reduce((sum, v) => sum + v * v, 0);
    return length === 0 ? 1 : d.reduce((sum, v, i) => sum + v * (p[i] - fill[i]), 0) / length;
  };
  return points.filter(({x, y}) => {
    const above = at(x, y - 3);
    const below = at(x, y + 3);
    const px = Math.round(x * scale);
    for (let dy = Math.floor((y - 2) * scale); dy <= Math.ceil((y + 2) * scale); dy++) {
      if (dy < 0 || dy >= image.height) continue;
      const p = pixel(image, px, dy);
      if (towardLine(p, above) >= 0.5 && towardLine(p, below) >= 0.5 && distance(p, LINE) < 60) return false;
    }
    return true;
  });
}

// Runs in the page: scrolls the matrix box to its right end and returns how far the id cells
// and the last stage cell then sit from the box's left and right edges.
function scrollMatrixToEnd() {
  const box = document.querySelector('.matrix').parentElement;
  box.scrollLeft = box.scrollWidth;
  const edge = box.getBoundingClientRect();
  const rows = [...document.querySelectorAll('.head, .req')];
  return {
    idOffsets: rows.map((row) => Math.abs(row.firstElementChild.getBoundingClientRect().left - edge.left)),
    lastOffset: Math.abs(rows[1].lastElementChild.getBoundingClientRect().right - (edge.left + box.clientWidth)),
  };
}

// Runs in the page: with print styles, every text and pill of every cell of the matrix and
// the findings inside its cell, and every cell on the page (`pageWidth` CSS px wide).
function printedSpills(pageWidth) {
  const spills = [];
  for (const cell of document.querySelectorAll('.head>*, .req>*, .fhead>*, .f>*')) {
    const box = cell.getBoundingClientRect();
    const range = document.createRange();
    range.selectNodeContents(cell);
    const parts = [...range.getClientRects(), ...[...cell.querySelectorAll('.g')].map((g) => g.getBoundingClientRect())];
    const inside = parts.every((r) => r.width === 0 || (r.left >= box.left - 0.5 && r.right <= box.right + 0.5 &&
                                                          r.top >= box.top - 0.5 && r.bottom <= box.bottom + 0.5));
    if (!inside || box.right > pageWidth + 0.5) spills.push(cell.textContent.slice(0, 30));
  }
  return spills;
}

const WIDTHS = [390, 1100, 1280, 1920];
const SCALES = [1, 1.1, 1.25, 1.5];
// The printable width of A4 landscape with the page's 10 mm margins, in CSS px.
const PRINTED_WIDTH = Math.floor(277 / 25.4 * 96);

export async function checkLayout(binary, root, browser, expect) {
  for (const count of [6, 11]) {
    const stages = [...BUILT_IN, ...CUSTOM_STAGES.filter((s) => count === 11 ||
                                                            ['accessibility', 'security-review'].includes(s))];
    const dir = path.join(root, `stages-${count}`);
    fs.mkdirSync(dir, {recursive: true});
    const rows = writeStagesFixture(dir, stages);
    const file = path.join(dir, 'report.html');
    fs.writeFileSync(file, execFileSync(binary, ['html'], {cwd: dir}));
    const label = `${count} stages`;

    // On screen, at each width: the page never scrolls sideways; stage headings, ids and
    // finding codes are whole; titles keep a readable measure; a matrix wider than its box
    // scrolls in it with the id column in place, and one that fits keeps its head row at the
    // top of the window.
    for (const width of WIDTHS) {
      const {page, requests} = await openAt(browser, file, {width});
      const m = await page.evaluate(measureScreen);
      const at = `${label} at ${width} px`;
      expect(m.pageWidth <= m.width,
             `${at}: the page does not scroll sideways (${m.pageWidth} px; matrix ${m.matrixWidth} px in a box of ${m.boxWidth})`);
      expect(m.headings.length === count && m.headings.every(([, whole]) => whole),
             `${at}: every stage heading is whole in its cell (${m.headings.map(([t, w, x, y]) => `${t}${w ? '' : ' CUT'} ${x}x${y}`).join(', ')})`);
      expect(m.chars >= 20, `${at}: a line of the title column holds ${m.chars.toFixed(1)} characters`);
      // On a phone the id column stays narrow and its ids wrap.
      const cut = [...(width < 640 ? [] : m.cutIds), ...m.cutCodes];
      expect(cut.length === 0, `${at}: ids and finding codes are on one line in their cells (${cut})`);
      if (m.matrixWidth > m.boxWidth) {
        const end = await page.evaluate(scrollMatrixToEnd);
        expect(end.idOffsets.every((d) => d < 1) && end.lastOffset < 2,
               `${at}: scrolled to its end, the matrix keeps its id column at the left of its box (${JSON.stringify(end)})`);
      } else {
        const top = await page.evaluate(() => {
          const rows = document.querySelectorAll('.req');
          rows[rows.length >> 1].scrollIntoView();
          return document.querySelector('.head').getBoundingClientRect().top;
        });
        expect(Math.abs(top) < 1, `${at}: the matrix fits and its head row stays at the top of the window (${top})`);
      }
      expect(requests.length === 0, `${at}: no request leaves the page (${requests})`);
      await page.close();
    }

    // A line between every two rows in every column in view, at zooms that give the rows
    // fractional heights in device pixels.
    for (const scale of count === 6 ? SCALES : [1.25]) {
      for (const width of [1280, 1920]) {
        const {page} = await openAt(browser, file, {width, height: 1600, scale});
        await page.evaluate(() => document.querySelector('.head').scrollIntoView());
        const points = await page.evaluate(rowBoundaries);
        const missing = missingLines(await page.screenshot(), points, scale);
        expect(points.length > 100 && missing.length === 0,
               `${label} at ${width} px, ${scale}x: a line between every two rows in every column ` +
               `(${missing.length} of ${points.length} missing: ${missing.slice(0, 4).map((p) => `${p.row} column ${p.column}`)})`);
        await page.close();
      }
    }

    // Printed on A4 landscape: every cell holds its text and is on the page, and ids, finding
    // codes and stage headings are whole in the PDF's text.
    const {page} = await openAt(browser, file, {width: 1280});
    const text = await printedText(page, path.join(dir, 'report.pdf'));
    await page.emulateMediaType('print');
    await page.setViewport({width: PRINTED_WIDTH, height: 800});
    const spills = await page.evaluate(printedSpills, PRINTED_WIDTH);
    const printed = await page.evaluate(measureScreen);
    expect(spills.length === 0 && printed.headings.every(([, whole]) => whole) &&
               printed.cutIds.length === 0 && printed.cutCodes.length === 0,
           `${label}, printed: every cell holds its text on the page, ids, codes and headings whole ` +
           `(${[...spills, ...printed.cutIds, ...printed.cutCodes].slice(0, 5)})`);
    await page.close();
    const words = new Set(text.split(/\s+/));
    const cut = [...rows.map((r) => r.id), 'requirement_quality', 'missing_stage'].filter((w) => !words.has(w));
    expect(cut.length === 0, `${label}, printed: every id and finding code is whole in the PDF's text (${cut})`);
    // The matrix's head: from the legend above it to the first row.
    const head = text.slice(text.indexOf('not required'), text.indexOf(rows[0].id));
    const headWords = new Set(head.split(/\s+/));
    const missingHeads = stages.filter((s) => !headWords.has(s));
    expect(missingHeads.length === 0,
           `${label}, printed: every stage heading of the matrix is whole (${missingHeads}; ${head.replace(/\s+/g, ' ').slice(0, 200)})`);
  }
}
