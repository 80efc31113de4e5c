// The sample as a table: one row per medium, beam side first, repeated groups as a head
// row with their count and their rows indented beneath it. Rows can be added, deleted
// and moved within their list. The table is the server's {rows, scale, background},
// edited in place; `changed` is called after every edit, and the server turns the
// table into sample-language text.
import { numberCell } from './number_cell.js';

const length = (value) => ({ value, vary: false });

function newLayer(name) {
  return { name, material: { formula: 'SiO2', density: length(2.2) }, thickness: length(20), roughness: length(3) };
}

function button(text, title, action) {
  const b = document.createElement('button');
  b.textContent = text;
  b.title = title;
  b.addEventListener('click', action);
  return b;
}

function cell(...children) {
  const td = document.createElement('td');
  td.append(...children);
  return td;
}

function textInput(value, className, onInput) {
  const input = document.createElement('input');
  input.className = className;
  input.value = value;
  input.addEventListener('input', () => onInput(input.value));
  return input;
}

export class SampleTable {
  constructor(tbody, filmCells, changed) {
    this.tbody = tbody;
    this.filmCells = filmCells;
    this.changed = changed;
    this.table = null;
  }

  show(table) {
    this.table = table;
    this.render();
  }

  // The next free name LAYER1, LAYER2, ... for a new row.
  freshName() {
    const names = new Set();
    const walk = (rows) => rows.forEach((r) => (r.rows ? walk(r.rows) : names.add(r.name)));
    walk(this.table.rows);
    let i = 1;
    while (names.has('layer' + i)) ++i;
    return 'layer' + i;
  }

  addLayer() {
    const rows = this.table.rows;
    rows.splice(Math.max(rows.length - 1, 1), 0, newLayer(this.freshName()));
    this.edited(true);
  }

  addGroup() {
    const rows = this.table.rows;
    rows.splice(Math.max(rows.length - 1, 1), 0, { repeat: 5, rows: [newLayer(this.freshName())] });
    this.edited(true);
  }

  edited(structure) {
    if (structure) this.render();
    this.changed();
  }

  render() {
    this.tbody.replaceChildren();
    if (!this.table) return;
    this.renderRows(this.table.rows, 0, true);
    const [scaleCell, backgroundCell] = this.filmCells;
    scaleCell.replaceChildren(numberCell(this.table.scale, () => this.edited(false)));
    backgroundCell.replaceChildren(numberCell(this.table.background, () => this.edited(false)));
  }

  moveButtons(list, index) {
    return [
      button('↑', 'move up', () => { if (index > 0) { [list[index - 1], list[index]] = [list[index], list[index - 1]]; this.edited(true); } }),
      button('↓', 'move down', () => { if (index + 1 < list.length) { [list[index + 1], list[index]] = [list[index], list[index + 1]]; this.edited(true); } }),
      button('✕', 'delete', () => { list.splice(index, 1); this.edited(true); }),
    ];
  }

  renderRows(list, depth, top) {
    list.forEach((row, index) => {
      const fronting = top && index === 0;
      const backing = top && index === list.length - 1;
      if (row.rows) {
        const tr = document.createElement('tr');
        tr.className = 'group-head';
        const count = document.createElement('input');
        count.type = 'number';
        count.min = '1';
        count.step = '1';
        count.className = 'repeat';
        count.value = String(row.repeat);
        count.addEventListener('input', () => {
          const n = parseInt(count.value, 10);
          if (Number.isInteger(n)) { row.repeat = n; this.edited(false); }
        });
        const add = button('+ layer', 'add a layer to the group', () => { row.rows.push(newLayer(this.freshName())); this.edited(true); });
        const head = cell('repeated ', count, ' times ', add);
        head.colSpan = 6;
        tr.append(cell('⟦'), head, cell(...this.moveButtons(list, index)));
        if (depth > 0) tr.classList.add('in-group');
        this.tbody.append(tr);
        this.renderRows(row.rows, depth + 1, false);
        return;
      }
      const tr = document.createElement('tr');
      tr.className = depth > 0 ? 'layer in-group' : 'layer';
      tr.dataset.name = row.name;
      const role = fronting ? 'fronting' : backing ? 'backing' : '';
      const name = textInput(row.name, 'name', (v) => { row.name = v; this.edited(false); });
      const material = row.material;
      const bySld = material.sld !== undefined;
      const kind = document.createElement('select');
      kind.className = 'kind';
      for (const [value, text] of [['formula', 'formula'], ['sld', 'SLD']]) {
        const option = document.createElement('option');
        option.value = value;
        option.textContent = text;
        kind.append(option);
      }
      kind.value = bySld ? 'sld' : 'formula';
      kind.addEventListener('change', () => {
        if (kind.value === 'sld') { delete material.density; material.sld = length(2.0); }
        else { delete material.sld; delete material.isld; }
        this.edited(true);
      });
      const formula = textInput(material.formula || '', 'formula', (v) => { material.formula = v; this.edited(false); });
      formula.placeholder = bySld ? '(name)' : 'formula';
      let amount;
      if (bySld) {
        amount = document.createElement('span');
        amount.append(numberCell(material.sld, () => this.edited(false)));
        if (material.isld) amount.append(' i ', numberCell(material.isld, () => this.edited(false)));
        else amount.append(button('+i', 'give it an absorption (imaginary SLD)', () => { material.isld = length(0); this.edited(true); }));
      } else if (material.density) {
        amount = numberCell(material.density, () => this.edited(false));
      } else {
        amount = button('natural density', 'the element\'s or compound\'s tabulated density; click to give one', () => {
          material.density = length(1.0);
          this.edited(true);
        });
      }
      const dash = () => { const s = document.createElement('span'); s.className = 'quiet'; s.textContent = '—'; return s; };
      tr.append(
        cell(role ? role : ''),
        cell(name),
        cell(kind, formula),
        cell(amount),
        cell(fronting || backing ? dash() : numberCell(row.thickness, () => this.edited(false))),
        cell(fronting ? dash() : numberCell(row.roughness, () => this.edited(false))),
        cell(...this.moveButtons(list, index)),
      );
      this.tbody.append(tr);
    });
  }
}
