// The page as printed: a puppeteer page printed to PDF and read back with pdftotext.
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';

// The text of `page` printed (its own page size) to a PDF at `pdfPath`, as `pdftotext -layout`
// reads it back; when pdftotext cannot run, a line that says why, so that every check of the
// text fails with it.
export async function printedText(page, pdfPath) {
  fs.writeFileSync(pdfPath, await page.pdf({preferCSSPageSize: true}));
  try {
    return execFileSync('pdftotext', ['-layout', pdfPath, '-'], {encoding: 'utf8', maxBuffer: 1 << 28});
  } catch (error) {
    return `pdftotext failed (scripts/bootstrap-test-tools.sh installs poppler-utils): ${error.message}`;
  }
}
