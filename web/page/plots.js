// The page's plots with uPlot: reflectivity (data with error bars, the model as a line)
// on a log axis as R or R·Q⁴, the normalised residuals under it, the SLD profile, and
// after sampling the profile's 95 % band. Each chart is made once and given new data
// after every edit, which uPlot redraws in a few milliseconds.
/* global uPlot */

const dataColour = '#1f4e9c';
const modelColour = '#d0542c';

// Vertical bars from y - e to y + e for the series `index`, errors `errors()`.
function errorBars(index, errors) {
  return {
    hooks: {
      draw: (u) => {
        const e = errors();
        if (!e || !e.length) return;
        const ctx = u.ctx;
        const xs = u.data[0], ys = u.data[index];
        ctx.save();
        ctx.strokeStyle = dataColour;
        ctx.lineWidth = 1;
        ctx.beginPath();
        for (let i = 0; i < xs.length; ++i) {
          const y = ys[i];
          if (y == null || e[i] == null) continue;
          const x = u.valToPos(xs[i], 'x', true);
          const low = y - e[i] > 0 ? y - e[i] : y / 1e3;
          ctx.moveTo(x, u.valToPos(low, 'y', true));
          ctx.lineTo(x, u.valToPos(y + e[i], 'y', true));
        }
        ctx.stroke();
        ctx.restore();
      },
    },
  };
}

function widthOf(element) {
  return Math.max(element.clientWidth - 10, 280);
}

class Chart {
  constructor(element, height, make) {
    this.element = element;
    this.height = height;
    this.make = make;  // (width, height) -> uPlot options
    this.plot = null;
    this.shape = '';
  }

  // Redraws with `data`; a new shape (series count, or options key) builds the chart anew.
  draw(data, shape) {
    if (this.plot && shape === this.shape) {
      this.plot.setData(data);
      return;
    }
    if (this.plot) this.plot.destroy();
    this.shape = shape;
    this.plot = new uPlot(this.make(widthOf(this.element), this.height), data, this.element);
  }

  resize() {
    if (this.plot) this.plot.setSize({ width: widthOf(this.element), height: this.height });
  }
}

const positive = (v) => (v != null && v > 0 ? v : null);

export class Plots {
  constructor(curveElement, residualElement, profileElement, bandElement) {
    this.errors = [];
    this.curve = new Chart(curveElement, 320, (width, height) => ({
      width, height,
      scales: { x: { time: false }, y: { distr: 3 } },
      axes: [{ label: 'Q (Å⁻¹)' }, { label: this.yLabel, size: 70, values: (u, v) => v.map((x) => (x == null ? '' : x.toExponential(0))) }],
      series: this.seriesOfCurve,
      plugins: this.seriesOfCurve.length > 2 ? [errorBars(1, () => this.errors)] : [],
      legend: { show: true },
    }));
    this.residuals = new Chart(residualElement, 130, (width, height) => ({
      width, height,
      scales: { x: { time: false } },
      axes: [{ label: 'Q (Å⁻¹)' }, { label: 'residual', size: 70 }],
      series: [{}, { label: 'residual', stroke: dataColour, width: 0, points: { show: true, size: 3, fill: dataColour } }],
      legend: { show: false },
    }));
    this.profile = new Chart(profileElement, 320, (width, height) => ({
      width, height,
      scales: { x: { time: false } },
      axes: [{ label: 'depth z (Å)' }, { label: 'SLD (10⁻⁶ Å⁻²)', size: 60 }],
      series: [{}, { label: 'SLD', stroke: '#2a7a4b', width: 2 }],
      legend: { show: false },
    }));
    this.band = new Chart(bandElement, 260, (width, height) => ({
      width, height,
      scales: { x: { time: false } },
      axes: [{ label: 'depth z (Å)' }, { label: 'SLD (10⁻⁶ Å⁻²)', size: 60 }],
      series: [{}, { label: 'median', stroke: '#2a7a4b', width: 2 },
        { label: '2.5 %', stroke: '#9cc5ab', width: 1 }, { label: '97.5 %', stroke: '#9cc5ab', width: 1 }],
      bands: [{ series: [3, 2], fill: 'rgba(42, 122, 75, 0.18)' }],
    }));
    window.addEventListener('resize', () => [this.curve, this.residuals, this.profile, this.band].forEach((c) => c.resize()));
  }

  // `data` {q, r, dr} or null; `curve` {q, r, residuals, profile: {z, sld}}; `rq4` the axis.
  show(data, curve, rq4) {
    const factor = (q) => (rq4 ? q ** 4 : 1);
    const q = curve.q;
    this.yLabel = rq4 ? 'R·Q⁴ (Å⁻⁴)' : 'R';
    const model = curve.r.map((r, i) => positive(r * factor(q[i])));
    if (data) {
      this.errors = data.dr.length ? data.dr.map((e, i) => e * factor(q[i])) : [];
      this.seriesOfCurve = [{}, { label: 'data', stroke: dataColour, width: 0, points: { show: true, size: 4, fill: dataColour } },
        { label: 'model', stroke: modelColour, width: 2, points: { show: false } }];
      const measured = data.r.map((r, i) => positive(r * factor(q[i])));
      this.curve.draw([q, measured, model], 'data' + rq4);
    } else {
      this.seriesOfCurve = [{}, { label: 'model', stroke: modelColour, width: 2, points: { show: false } }];
      this.curve.draw([q, model], 'model' + rq4);
    }
    if (curve.residuals) {
      this.residuals.element.hidden = false;
      this.residuals.draw([q, curve.residuals], 'residuals');
    } else {
      this.residuals.element.hidden = true;
    }
    this.profile.draw([curve.profile.z, curve.profile.sld], 'profile');
  }

  // The profile band's CSV as `fit --profile-band` writes it: z, median, lower95, upper95.
  showBand(csv) {
    const lines = csv.trim().split('\n');
    const head = lines.shift().split(',');
    const column = (name) => head.indexOf(name);
    const rows = lines.map((l) => l.split(',').map(Number));
    const z = column('z'), median = column('median'), low = column('lower95'), high = column('upper95');
    this.band.draw([rows.map((r) => r[z]), rows.map((r) => r[median]), rows.map((r) => r[low]), rows.map((r) => r[high])], 'band');
  }
}
