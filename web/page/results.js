// A finished fit as the page shows it, from `tessan-host fit`'s JSON report: every
// varied parameter with its value, σ and status, the correlation matrix as coloured
// cells, and after sampling the corner plot and the profile band.

// The status of a varied parameter as the report gives it: its own word when the report
// has one, else "at bound" or "not determined" (σ null), else "".
export function parameterStatus(entry) {
  if (entry.status) return entry.status;
  if (entry.at_bound) return 'at bound';
  if (entry.sigma === null || entry.sigma === undefined) return 'not determined';
  return '';
}

function format(v, digits = 6) {
  return v === null || v === undefined ? '—' : Number(v).toPrecision(digits);
}

// Blue for -1 through white at 0 to red for +1.
function colour(c) {
  const a = Math.min(Math.abs(c), 1);
  const [r, g, b] = c >= 0 ? [208, 84, 44] : [31, 78, 156];
  const mix = (x) => Math.round(255 + (x - 255) * a);
  return `rgb(${mix(r)}, ${mix(g)}, ${mix(b)})`;
}

export function showResult(report, elements) {
  const rows = elements.table.querySelector('tbody');
  rows.replaceChildren();
  for (const name of report.varied_names) {
    const entry = report.parameters[name];
    const status = parameterStatus(entry);
    const tr = document.createElement('tr');
    tr.dataset.name = name;
    const cells = [name, format(entry.median ?? entry.value, 8), format(entry.sigma, 3), status, entry.unit || ''];
    for (const text of cells) {
      const td = document.createElement('td');
      td.textContent = text;
      tr.append(td);
    }
    if (status === 'at bound') tr.children[3].className = 'at-bound';
    else if (status) tr.children[3].className = 'undetermined';
    rows.append(tr);
  }
  elements.summary.textContent =
    `${report.method}: χ²/point ${format(report.chi2_per_point, 5)}, ${report.points} points, ` +
    `${report.evaluations} evaluations, ${format(report.seconds, 3)} s — ${report.stopped}`;
  const matrix = elements.correlations;
  matrix.replaceChildren();
  const names = report.varied_names;
  const head = document.createElement('tr');
  head.append(document.createElement('th'));
  names.forEach((_, j) => { const th = document.createElement('th'); th.textContent = j + 1; head.append(th); });
  matrix.append(head);
  (report.correlation || []).forEach((row, i) => {
    const tr = document.createElement('tr');
    const th = document.createElement('th');
    th.textContent = `${i + 1} ${names[i]}`;
    tr.append(th);
    row.forEach((c) => {
      const td = document.createElement('td');
      td.textContent = c === null ? '—' : c.toFixed(2);
      if (c !== null) td.style.background = colour(c);
      tr.append(td);
    });
    matrix.append(tr);
  });
}
