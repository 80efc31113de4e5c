// How long the workbench takes from an edit to its redrawn plots, in headless Chromium:
// a 10-layer film (five nickel/titanium pairs on silicon, as the kernel benchmarks use)
// against 500 measured points smeared by their dQ column. Each edit types a new
// thickness into the table; the time runs from the input event to the first frame
// after both the curve and the SLD profile were redrawn with the server's answer (the
// request, the sample's text and compilation, one smeared model call, the profile, the
// answer's decoding and uPlot's redraw). The server's share is timed apart: the same
// request sent from the page with nothing drawn.
//
//   node bench/workbench_edit.cjs build/cli/tessan-host [EDITS]
'use strict';
const { spawn, spawnSync, execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const program = path.resolve(process.argv[2] || 'build/cli/tessan-host');
const edits = parseInt(process.argv[3] || '200', 10);
const { chromium } = require(path.join(__dirname, '..', 'web', 'node_modules', 'playwright-core'));

function sampleText() {
  const names = [];
  const layers = [];
  for (let i = 1; i <= 10; ++i) {
    const name = (i % 2 ? 'Ni' : 'Ti') + i;
    names.push(name);
    const formula = i % 2 ? 'Ni' : 'Ti';
    layers.push(`  ${name}: {material: ${formula}, thickness: {magnitude: ${40 + 3 * i}, unit: angstrom}, roughness: {magnitude: 4, unit: angstrom}}`);
  }
  return `stack: air | ${names.join(' | ')} | Si\nlayers:\n${layers.join('\n')}\nglobals:\n  length_unit: angstrom\n`;
}

function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))];
}

function summary(label, times) {
  const sorted = times.slice().sort((a, b) => a - b);
  console.log(`${label}: median ${percentile(sorted, 0.5).toFixed(2)} ms, 90 % ${percentile(sorted, 0.9).toFixed(2)} ms, ` +
    `fastest ${sorted[0].toFixed(2)} ms, slowest ${sorted[sorted.length - 1].toFixed(2)} ms (${times.length} edits)`);
  return percentile(sorted, 0.5);
}

async function main() {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'tessan-bench-'));
  fs.writeFileSync(path.join(root, 'film.yaml'), sampleText());
  // Synthetic data on the film's own curve: 500 points with 5 % errors and dQ/Q = 5 %.
  const table = spawnSync(program, ['reflect', '--sample', path.join(root, 'film.yaml'), '--q-range', '0.005', '0.3', '500'],
    { encoding: 'utf8' }).stdout.trim().split('\n').filter((l) => /^[0-9]/.test(l));
  fs.writeFileSync(path.join(root, 'film.dat'), table.map((l) => {
    const [q, r] = l.split(/\s+/).map(Number);
    return `${q} ${r} ${0.05 * r} ${0.05 * q}`;
  }).join('\n') + '\n');

  const child = spawn(program, ['serve', '--no-browser', '--root', root], { stdio: ['ignore', 'pipe', 'inherit'] });
  const address = await new Promise((resolve) => child.stdout.on('data', (d) => {
    const m = String(d).match(/http:\S+/);
    if (m) resolve(m[0]);
  }));
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'];
  if (process.getuid() === 0) args.push('--no-sandbox');
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tessan-chromium-'));
  const browserPath = execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
  const context = await chromium.launchPersistentContext(profile, { executablePath: browserPath, args, headless: true,
    viewport: { width: 1500, height: 1100 } });
  try {
    const page = context.pages()[0] || (await context.newPage());
    await page.goto(address);
    await page.waitForFunction(() => window.workbench && window.workbench.drawn >= 1);
    await page.waitForFunction(() => [...document.querySelectorAll('#data-file option')].some((o) => o.value === 'film.yaml'));
    await page.selectOption('#data-file', 'film.yaml');
    await page.waitForSelector('#sample-table tr[data-name=Ni5]');
    let drawn = await page.evaluate(() => window.workbench.drawn);
    await page.selectOption('#data-file', 'film.dat');
    await page.waitForFunction((n) => window.workbench.drawn > n && !window.workbench.busy, drawn);
    const points = await page.evaluate(() => window.workbench.lastCurve.q.length);
    const field = '#sample-table tr[data-name=Ni5] td:nth-child(5) input.value';
    const times = [];
    for (let i = 0; i < edits; ++i) {
      drawn = await page.evaluate(() => window.workbench.drawn);
      await page.fill(field, String(50 + (i % 20) * 0.5));
      await page.waitForFunction((n) => window.workbench.drawn > n && !window.workbench.busy, drawn);
      times.push(await page.evaluate(() => window.workbench.lastEditMs));
    }
    const server = await page.evaluate(async (count) => {
      const text = document.getElementById('sample-text').value;
      const body = JSON.stringify({ sample: { text }, probe: { probe: 'neutron' }, data: { path: 'film.dat' } });
      const out = [];
      for (let i = 0; i < count; ++i) {
        const start = performance.now();
        const reply = await fetch('/api/model', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body });
        await reply.json();
        out.push(performance.now() - start);
      }
      return out;
    }, edits);
    const cpu = (fs.readFileSync('/proc/cpuinfo', 'utf8').match(/model name\s*:\s*(.*)/) || [, 'unknown'])[1];
    console.log(`processor: ${cpu}, ${os.cpus().length} processors, load average ${os.loadavg()[0].toFixed(1)}`);
    console.log(`film: 10 layers, ${points} points smeared by their dQ column`);
    const edit = summary('edit to redrawn curve and profile', times);
    const request = summary('the request alone (server and decoding)', server);
    console.log(`drawing's share of the median edit: ${(edit - request).toFixed(2)} ms; the budget is 50 ms`);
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
