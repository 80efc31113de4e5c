// The workbench page: wires the controls to the server and shows what it answers. The
// page computes nothing of the physics: every edit (of the table or of the text) goes
// to the server as one request, which answers with the sample's text, its table, its
// curve, residuals and SLD profile; the page only draws them.
import { post, followFit } from './api.js';
import { Plots } from './plots.js';
import { showResult } from './results.js';
import { SampleTable } from './sample_table.js';

const $ = (id) => document.getElementById(id);

// A first film to shape, until a sample or a session is opened: 15 Å of oxide and
// 120 Å of polystyrene on silicon, in air.
const kFirstSample = `stack: air | oxide | film | Si
layers:
  oxide: {material: {formula: SiO2, mass_density: 2.2}, thickness: {magnitude: 15, unit: angstrom}, roughness: {magnitude: 3, unit: angstrom}}
  film: {material: {formula: C8H8, mass_density: 1.05}, thickness: {magnitude: 120, unit: angstrom}, roughness: {magnitude: 4, unit: angstrom}}
globals:
  length_unit: angstrom
`;

const state = {
  text: kFirstSample,
  data: null,       // {path} or {name, text}: what the server reads
  points: null,     // {q, r, dr, dq} as read
  report: null,     // the last fit's JSON report
};

// What tests and the benchmark read: the time from an edit to its redrawn plots (ms),
// and how many edits were drawn.
const workbench = (window.workbench = { lastEditMs: NaN, drawn: 0, fits: 0, busy: false, lastCurve: null });

function setStatus(text, isError = false) {
  const status = $('status');
  status.textContent = text;
  status.style.color = isError ? '#ffb4a8' : '';
}

const plots = new Plots($('curve-plot'), $('residual-plot'), $('profile-plot'), $('band-plot'));
const table = new SampleTable($('sample-table').querySelector('tbody'), [$('scale-cell'), $('background-cell')],
  () => requestModel('table'));

function probe() {
  return $('probe').value === 'xray' ? { probe: 'xray', energy: parseFloat($('energy').value) } : { probe: 'neutron' };
}

function rq4() {
  return document.querySelector('input[name=yaxis]:checked').value === 'rq4';
}

// One request at a time: an edit made while one is on its way waits, and only the
// newest waiting edit is sent.
let inFlight = false;
let loadedNote = '';
let waiting = null;

function requestModel(from) {
  waiting = { from, started: performance.now() };
  if (!inFlight) sendModel();
}

async function sendModel() {
  const edit = waiting;
  waiting = null;
  inFlight = true;
  workbench.busy = true;
  const sample = edit.from === 'table' ? { table: table.table } : { text: state.text };
  try {
    const reply = await post('/api/model', { sample, probe: probe(), data: state.data });
    showModel(reply, edit);
  } catch (error) {
    if (error.body && error.body.text !== undefined) showSampleParts(error.body, edit.from);
    $('sample-error').textContent = error.message;
    setStatus(error.status === 409 ? 'fitting…' : 'the sample has an error', error.status !== 409);
  } finally {
    inFlight = false;
    if (waiting) sendModel();
    else workbench.busy = false;
  }
}

// The text and table of a reply; the one being edited is left as the user has it.
function showSampleParts(reply, from) {
  if (from !== 'text') {
    state.text = reply.text;
    $('sample-text').value = reply.text;
  }
  if (from !== 'table') {
    if (reply.table) table.show(reply.table);
    $('table-why').hidden = !!reply.table || !reply.tableWhy;
    $('table-why').textContent = reply.tableWhy || '';
    $('sample-table').classList.toggle('stale', !reply.table);
  }
}

function showModel(reply, edit) {
  showSampleParts(reply, edit.from);
  $('sample-error').textContent = '';
  $('sample-warnings').textContent = (reply.warnings || []).join('\n');
  workbench.lastCurve = reply.curve;
  plots.show(state.points, reply.curve, rq4());
  const chi2 = reply.curve.chi2PerPoint;
  $('chi2').textContent = chi2 !== undefined ? `χ²/point ${chi2.toPrecision(5)} · ${reply.curve.function}` : reply.curve.function;
  // A note of what was just loaded outlives the first curve drawn after it.
  setStatus(loadedNote);
  loadedNote = '';
  requestAnimationFrame(() => {
    workbench.lastEditMs = performance.now() - edit.started;
    workbench.drawn += 1;
  });
}

async function openData(source) {
  try {
    const points = await post('/api/data', { data: source });
    state.data = source;
    state.points = points;
    $('data-name').textContent = `${points.name}: ${points.q.length} points` + (points.dq.length ? ', dQ column' : '');
    if (points.warnings.length) setStatus(points.warnings.join('; '));
    requestModel('text');
  } catch (error) {
    setStatus(error.message, true);
  }
}

async function openSample(path) {
  try {
    const { text } = await post('/api/load', { path });
    state.text = text;
    $('sample-text').value = text;
    requestModel('text');
  } catch (error) {
    setStatus(error.message, true);
  }
}

async function listFiles(folder = '') {
  const select = $('data-file');
  try {
    const { entries } = await post('/api/files', { folder });
    select.replaceChildren(new Option(folder ? `— in ${folder}/ —` : '— open a file —', ''));
    if (folder) select.append(new Option('../', '..'));
    for (const e of entries) {
      const path = folder ? `${folder}/${e.name}` : e.name;
      select.append(new Option(e.folder ? e.name + '/' : e.name, e.folder ? path + '/' : path));
    }
    select.dataset.folder = folder;
  } catch (error) {
    setStatus(error.message, true);
  }
}

$('data-file').addEventListener('change', () => {
  const value = $('data-file').value;
  const folder = $('data-file').dataset.folder || '';
  if (value === '') return;
  if (value === '..') return listFiles(folder.split('/').slice(0, -1).join('/'));
  if (value.endsWith('/')) return listFiles(value.slice(0, -1));
  if (/\.(ya?ml)$/i.test(value)) return openSample(value);
  if (/\.json$/i.test(value)) return loadSession(value);
  return openData({ path: value });
});

function readDropped(file) {
  const reader = new FileReader();
  reader.onload = () => openData({ name: file.name, text: reader.result });
  reader.readAsText(file);
}

$('data-upload').addEventListener('change', () => {
  const file = $('data-upload').files[0];
  if (file) readDropped(file);
});
document.addEventListener('dragover', (event) => { event.preventDefault(); $('drop-hint').hidden = false; });
document.addEventListener('dragleave', () => { $('drop-hint').hidden = true; });
document.addEventListener('drop', (event) => {
  event.preventDefault();
  $('drop-hint').hidden = true;
  const file = event.dataTransfer.files[0];
  if (file) readDropped(file);
});

let typing = null;
$('sample-text').addEventListener('input', () => {
  state.text = $('sample-text').value;
  clearTimeout(typing);
  typing = setTimeout(() => requestModel('text'), 150);
});
$('add-layer').addEventListener('click', () => table.table && table.addLayer());
$('add-group').addEventListener('click', () => table.table && table.addGroup());
$('probe').addEventListener('change', () => { $('energy-box').hidden = $('probe').value !== 'xray'; requestModel('text'); });
$('energy').addEventListener('input', () => requestModel('text'));
document.querySelectorAll('input[name=yaxis]').forEach((r) => r.addEventListener('change', () => requestModel('text')));
$('method').addEventListener('change', () => { $('mcmc-options').hidden = $('method').value !== 'mcmc'; });

function fitOptions() {
  const options = {};
  for (const key of ['seed', 'walkers', 'steps', 'burn']) {
    const input = $(key);
    if (input.value !== '' && !input.closest('[hidden]')) options[key] = input.value;
  }
  return options;
}

async function startFit() {
  if (!state.data) return setStatus('open a measurement to fit first', true);
  const method = $('method').value;
  $('fit-messages').textContent = '';
  try {
    await post('/api/fit', { sample: { text: state.text }, probe: probe(), data: state.data, method, options: fitOptions() });
  } catch (error) {
    return setStatus(error.message, true);
  }
  $('fit-start').disabled = true;
  $('fit-stop').disabled = false;
  const final = await followFit((s) => {
    const p = s.progress || {};
    if (s.running && p.stage)
      $('fit-progress').textContent = `${p.stage} ${p.step}: χ²/point ${Number(p.chi2PerPoint).toPrecision(5)}, ` +
        `${p.evaluations} evaluations, ${Number(p.seconds).toFixed(1)} s`;
  });
  $('fit-start').disabled = false;
  $('fit-stop').disabled = true;
  const result = final.result || {};
  $('fit-progress').textContent = result.exit === 0 ? 'done' : result.exit === 3 ? 'stopped early: best point so far' : 'failed';
  $('fit-messages').textContent = result.messages || '';
  if (result.report) {
    state.report = result.report;
    $('results').hidden = false;
    showResult(result.report, { table: $('result-table'), summary: $('result-summary'), correlations: $('correlations') });
  }
  $('sampling').hidden = !result.corner;
  if (result.corner) {
    $('corner').src = URL.createObjectURL(new Blob([result.corner], { type: 'image/svg+xml' }));
    if (result.profileBand) plots.showBand(result.profileBand);
  }
  if (result.fittedSample) {
    state.text = result.fittedSample;
    $('sample-text').value = result.fittedSample;
    requestModel('text');
  } else {
    requestModel('text');
  }
  workbench.fits += 1;
}

$('fit-start').addEventListener('click', startFit);
$('fit-stop').addEventListener('click', () => post('/api/fit/stop', {}).catch((e) => setStatus(e.message, true)));

async function saveText(path, text) {
  try {
    const { saved } = await post('/api/save', { path, text });
    setStatus(`saved ${saved}`);
  } catch (error) {
    setStatus(error.message, true);
  }
}

$('report-save').addEventListener('click', () => {
  if (state.report) saveText($('report-path').value, JSON.stringify(state.report, null, 2) + '\n');
});

$('figure-save').addEventListener('click', async () => {
  const path = $('figure-path').value;
  if (!state.data) return setStatus('the figure shows data: open a measurement first', true);
  try {
    const format = /\.png$/i.test(path) ? 'png' : 'svg';
    const { saved } = await post('/api/figure', { sample: { text: state.text }, probe: probe(), data: state.data, format, path });
    setStatus(`saved ${saved}`);
  } catch (error) {
    setStatus(error.message, true);
  }
});

$('session-save').addEventListener('click', () => {
  const session = { format: 'tessan workbench session', version: 1, sample: state.text, data: state.data, probe: probe(),
    method: $('method').value, options: fitOptions() };
  saveText($('session-path').value, JSON.stringify(session, null, 2) + '\n');
});

async function loadSession(path) {
  try {
    const { text } = await post('/api/load', { path });
    const session = JSON.parse(text);
    if (session.format !== 'tessan workbench session') throw new Error(`${path} is not a saved workbench session`);
    state.text = session.sample;
    $('sample-text').value = session.sample;
    $('probe').value = session.probe && session.probe.probe === 'xray' ? 'xray' : 'neutron';
    if (session.probe && session.probe.energy) $('energy').value = session.probe.energy;
    $('energy-box').hidden = $('probe').value !== 'xray';
    $('method').value = session.method || 'lm';
    $('mcmc-options').hidden = $('method').value !== 'mcmc';
    loadedNote = `loaded ${path}`;
    if (session.data) await openData(session.data);
    else requestModel('text');
  } catch (error) {
    setStatus(error.message, true);
  }
}
$('session-load').addEventListener('click', () => loadSession($('session-path').value));

// The token has done its work once the cookie is set: keep it out of the history.
if (location.search.includes('token=')) history.replaceState(null, '', '/');
$('sample-text').value = state.text;
listFiles();
requestModel('text');
