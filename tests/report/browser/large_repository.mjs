// A large synthetic repository for timing the HTML page: `requirements` requirements over the
// four built-in stages and a custom one (five stage columns), each requiring doc, impl and
// unit, with tags for just enough of those stages that exactly `findings` of them stay
// missing (one missing_stage finding each). Titles run from 4 to 20 words, types, groups and
// priorities vary, and every seventh requirement has a review signoff it does not require.
// The output is deterministic.
import fs from 'node:fs';
import path from 'node:path';

const WORDS = ('account login lock failure message record parser token stream cache entry ' +
               'table layout thread socket path report buffer reader writer config session ' +
               'audit export import retry limit window user role grant').split(' ');
const TYPES = ['FEATURE', 'SAFETY', 'API'];
const PRIORITIES = ['must', 'should', 'could'];
const GROUPS = 10;
const TAGS_PER_FILE = 500;

// A tag, written by a function so that this file holds none itself.
function tag(stage, id) {
  return `[${stage}->${id}]`;
}

export function requirementId(index) {
  return `REQ-L-${index + 1}`;
}

// A title of 4 to 20 words, unique to `index`: its last word is the index.
function title(index) {
  const count = 3 + (index * 7) % 17;
  const words = [];
  for (let i = 0; i < count; i++) words.push(WORDS[(index * 31 + i * 17 + i * i) % WORDS.length]);
  words[0] = words[0][0].toUpperCase() + words[0].slice(1);
  return `${words.join(' ')} ${index}`;
}

// Writes the repository into `root` (which must exist) and returns the number of its
// requirements and missing stages.
export function writeLargeRepository(root, {requirements, findings}) {
  const required = ['doc', 'impl', 'unit'];
  const cells = requirements * required.length;
  if (findings > cells) throw new Error(`at most ${cells} findings for ${requirements} requirements`);
  const satisfied = cells - findings;
  const manifest = ['[types.FEATURE]', '', '[types.SAFETY]', '', '[types.API]', '',
                    '[stages.review]', '', '[placement]', 'enforce = "off"', ''];
  const tags = {doc: [], impl: [], unit: []};
  const groups = Array.from({length: GROUPS}, () => []);
  for (let i = 0; i < requirements; i++) {
    const id = requirementId(i);
    manifest.push('[[requirements]]', `id = "${id}"`, `title = "${title(i)}"`,
                  `type = "${TYPES[i % TYPES.length]}"`,
                  `required_stages = ["doc", "impl", "unit"]`,
                  `priority = "${PRIORITIES[(i >> 1) % PRIORITIES.length]}"`, '');
    groups[i % GROUPS].push(id);
    required.forEach((stage, j) => {
      // Spreads the satisfied cells evenly over the rows (as a line is drawn on a grid).
      const k = i * required.length + j;
      if (Math.floor((k + 1) * satisfied / cells) > Math.floor(k * satisfied / cells)) {
        tags[stage].push(id);
      }
    });
  }
  for (let i = 0; i < requirements; i += 7) {
    manifest.push('[[signoffs]]', `requirement = "${requirementId(i)}"`, 'stage = "review"',
                  `url = "https://ci.example.test/review/${i}"`, '');
  }
  groups.forEach((members, g) => {
    manifest.push('[[groups]]', `name = "part-${g}"`,
                  `requirements = [${members.map((id) => `"${id}"`).join(', ')}]`, '');
  });
  fs.writeFileSync(path.join(root, 'quillspan.toml'), manifest.join('\n'));

  const write = (name, text) => {
    fs.mkdirSync(path.dirname(path.join(root, name)), {recursive: true});
    fs.writeFileSync(path.join(root, name), text);
  };
  for (let f = 0; f * TAGS_PER_FILE < tags.doc.length; f++) {
    const ids = tags.doc.slice(f * TAGS_PER_FILE, (f + 1) * TAGS_PER_FILE);
    write(`docs/part${f}.md`, ids.map((id) => `- ${id} is described here. ${tag('doc', id)}\n`).join(''));
  }
  for (const stage of ['impl', 'unit']) {
    for (let f = 0; f * TAGS_PER_FILE < tags[stage].length; f++) {
      const ids = tags[stage].slice(f * TAGS_PER_FILE, (f + 1) * TAGS_PER_FILE);
      const dir = stage === 'impl' ? 'src' : 'tests';
      write(`${dir}/part${f}.py`, ids.map((id, n) =>
          `# ${tag(stage, id)}\ndef ${stage}_${n}():\n    return ${n}\n\n`).join(''));
    }
  }
  return {requirements, findings};
}
