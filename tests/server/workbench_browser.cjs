// The workbench in headless Chromium, as a user works with it: open the page, open a
// first guess and a measurement, change a thickness and see the curve change, tick
// three numbers to vary, fit, export the JSON report, and compare the report with
// `tessan-host fit` on the same sample and data. A screenshot of each step goes to the
// output folder. Run by ctest: node workbench_browser.cjs PROGRAM WEB_DIR OUTPUT_DIR.
'use strict';
const { spawn, spawnSync, execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const [program, webDir, outputDir] = process.argv.slice(2);
const { chromium } = require(path.join(webDir, 'node_modules', 'playwright-core'));
const examples = path.join(__dirname, '..', '..', 'docs', 'examples');
// Two loaded cores run everything slowly: each wait is generous.
const kWait = 120000;

function fail(message) {
  console.error('FAILED: ' + message);
  process.exitCode = 1;
  throw new Error(message);
}

function check(condition, message) {
  if (!condition) fail(message);
}

// Relative difference, 0 for two zeros.
function relative(a, b) {
  return a === b ? 0 : Math.abs(a - b) / Math.max(Math.abs(a), Math.abs(b));
}

function startServer(root) {
  const child = spawn(program, ['serve', '--no-browser', '--root', root], { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    let text = '';
    child.stdout.on('data', (chunk) => {
      text += chunk;
      const match = text.match(/http:\/\/127\.0\.0\.1:\d+\/\?token=[0-9a-f]+/);
      if (match) resolve({ child, address: match[0] });
    });
    child.on('exit', (code) => reject(new Error(`tessan-host serve ended with ${code}`)));
  });
}

async function main() {
  fs.mkdirSync(outputDir, { recursive: true });
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'tessan-browser-'));
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tessan-chromium-'));
  fs.copyFileSync(path.join(examples, 'fe-si-multilayer.dat'), path.join(root, 'multilayer.dat'));
  // The example's first guess with nothing varied: the test ticks what it fits.
  const guess = fs.readFileSync(path.join(examples, 'fe-si-start.yaml'), 'utf8').replace(/, vary: \[[^\]]*\]/g, '');
  fs.writeFileSync(path.join(root, 'guess.yaml'), guess);

  const { child, address } = await startServer(root);
  const browserPath = execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'];
  if (process.getuid() === 0) args.push('--no-sandbox');  // Chromium's sandbox refuses to run as root
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: browserPath, args, headless: true, viewport: { width: 1500, height: 1250 }, timeout: kWait,
  });
  try {
    const page = context.pages()[0] || (await context.newPage());
    page.setDefaultTimeout(kWait);
    const shot = (name) => page.screenshot({ path: path.join(outputDir, name + '.png'), fullPage: true });
    const drawn = () => page.evaluate(() => window.workbench.drawn);
    const nextDraw = async (before) => page.waitForFunction((n) => window.workbench.drawn > n && !window.workbench.busy, before);

    await page.goto(address);
    await page.waitForFunction(() => window.workbench && window.workbench.drawn >= 1);
    await shot('1-opened');

    let before = await drawn();
    await page.waitForFunction(() => [...document.querySelectorAll('#data-file option')].some((o) => o.value === 'guess.yaml'));
    await page.selectOption('#data-file', 'guess.yaml');
    await nextDraw(before);
    await page.waitForSelector('#sample-table tr[data-name=iron]');
    before = await drawn();
    await page.selectOption('#data-file', 'multilayer.dat');
    await nextDraw(before);
    const measured = await page.evaluate(() => window.workbench.lastCurve.r.slice());
    check(measured.length === 240, `the curve has ${measured.length} points, not the data's 240`);
    await shot('2-measurement');

    before = await drawn();
    await page.fill('#sample-table tr[data-name=iron] td:nth-child(5) input.value', '75');
    await nextDraw(before);
    const thicker = await page.evaluate(() => window.workbench.lastCurve.r.slice());
    check(thicker.some((r, i) => relative(r, measured[i]) > 1e-3), 'the curve did not change with the thickness');
    check((await page.inputValue('#sample-text')).includes('magnitude: 75'), 'the text does not show the new thickness');
    const editMs = await page.evaluate(() => window.workbench.lastEditMs);
    check(editMs < 2000, `an edit took ${editMs} ms to redraw`);
    await shot('3-thickness-changed');

    for (const name of ['oxide', 'iron', 'spacer']) {
      before = await drawn();
      await page.check(`#sample-table tr[data-name=${name}] td:nth-child(5) input.vary`);
      await nextDraw(before);
    }
    const fitted = await page.inputValue('#sample-text');
    check((fitted.match(/vary:/g) || []).length === 3, 'three numbers are not varied in the text');
    await shot('4-three-varied');

    await page.click('#fit-start');
    await page.waitForFunction(() => window.workbench.fits >= 1);
    await page.waitForFunction(() => !window.workbench.busy);
    await shot('5-fitted');
    const rows = await page.$$eval('#result-table tbody tr', (trs) => trs.map((tr) => tr.dataset.name));
    check(rows.length === 3, `the result table has ${rows.length} rows`);

    await page.click('#report-save');
    await page.waitForFunction(() => document.getElementById('status').textContent.startsWith('saved'));
    const report = JSON.parse(fs.readFileSync(path.join(root, 'workbench-report.json'), 'utf8'));

    // The same fit from the command line.
    fs.writeFileSync(path.join(root, 'fitted-sample.yaml'), fitted);
    const cli = spawnSync(program, ['fit', '--sample', path.join(root, 'fitted-sample.yaml'), '--data',
      path.join(root, 'multilayer.dat'), '--method', 'lm', '--report', path.join(root, 'cli-report.json')],
    { encoding: 'utf8' });
    check(cli.status === 0, 'tessan-host fit failed: ' + cli.stderr);
    const expected = JSON.parse(fs.readFileSync(path.join(root, 'cli-report.json'), 'utf8'));
    check(JSON.stringify(report.varied_names) === JSON.stringify(expected.varied_names), 'other varied parameters');
    for (const name of expected.varied_names) {
      const [a, b] = [report.parameters[name], expected.parameters[name]];
      check(relative(a.value, b.value) <= 1e-9, `${name}: ${a.value} against the command line's ${b.value}`);
      check(relative(a.sigma, b.sigma) <= 1e-9, `${name}: σ ${a.sigma} against the command line's ${b.sigma}`);
    }
    check(relative(report.chi2_per_point, expected.chi2_per_point) <= 1e-9, 'another χ²/point');
    expected.correlation.flat().forEach((c, k) =>
      check(Math.abs(c - report.correlation.flat()[k]) <= 1e-9, 'another correlation'));
    console.log(`1 passed, 0 failed: the page's fit matches tessan-host fit (edit redrawn in ${editMs.toFixed(1)} ms)`);
  } finally {
    await context.close();
    child.kill('SIGTERM');
    fs.rmSync(root, { recursive: true, force: true });
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(error.stack || String(error));
  process.exitCode = 1;
});
