// One number of the sample as the table edits it: typed, or dragged sideways on its
// handle (each pixel changes it by 0.5 % of its size, with Shift 0.05 %), with a tick
// box to vary it in a fit and the bounds it is varied in. An expression is shown as
// text: it follows other parameters. The number is the server's {value, vary, lower,
// upper} object, changed in place; `changed` is called after every change.
export function numberCell(number, changed, { disabled = false } = {}) {
  const box = document.createElement('span');
  box.className = 'number';
  if (!number) return box;
  if (number.expression !== undefined) {
    const text = document.createElement('span');
    text.className = 'expr';
    text.textContent = '= ' + number.expression;
    box.append(text);
    return box;
  }
  const tick = document.createElement('input');
  tick.type = 'checkbox';
  tick.className = 'vary';
  tick.title = 'vary in the fit';
  tick.checked = !!number.vary;
  tick.disabled = disabled;
  const value = document.createElement('input');
  value.type = 'number';
  value.step = 'any';
  value.className = 'value';
  value.value = String(number.value);
  value.disabled = disabled;
  const drag = document.createElement('span');
  drag.className = 'drag';
  drag.textContent = '⇔';
  drag.title = 'drag sideways to change';
  const lower = document.createElement('input');
  const upper = document.createElement('input');
  for (const [input, key, title] of [[lower, 'lower', 'lowest value in the fit'], [upper, 'upper', 'highest value in the fit']]) {
    input.type = 'number';
    input.step = 'any';
    input.className = 'bound ' + key;
    input.title = title;
    input.hidden = !number.vary;
    if (number[key] !== undefined) input.value = String(number[key]);
    input.addEventListener('input', () => {
      const v = parseFloat(input.value);
      if (Number.isFinite(v)) { number[key] = v; changed(); }
    });
  }
  value.addEventListener('input', () => {
    const v = parseFloat(value.value);
    if (Number.isFinite(v)) { number.value = v; changed(); }
  });
  tick.addEventListener('change', () => {
    number.vary = tick.checked;
    if (number.vary && number.lower === undefined) {
      // A first range around the value, which the user narrows.
      const span = Math.abs(number.value) > 0 ? Math.abs(number.value) * 0.5 : 1;
      number.lower = number.value - span;
      number.upper = number.value + span;
      lower.value = String(number.lower);
      upper.value = String(number.upper);
    }
    lower.hidden = upper.hidden = !number.vary;
    changed();
  });
  if (!disabled) {
    drag.addEventListener('pointerdown', (down) => {
      drag.setPointerCapture(down.pointerId);
      let last = down.clientX;
      const move = (event) => {
        const dx = event.clientX - last;
        last = event.clientX;
        const step = Math.max(Math.abs(number.value), 1e-3) * (event.shiftKey ? 0.0005 : 0.005);
        number.value = +(number.value + dx * step).toPrecision(12);
        value.value = String(number.value);
        changed();
      };
      const up = () => {
        drag.removeEventListener('pointermove', move);
        drag.removeEventListener('pointerup', up);
      };
      drag.addEventListener('pointermove', move);
      drag.addEventListener('pointerup', up);
    });
  }
  box.append(tick, value, drag, lower, upper);
  return box;
}
