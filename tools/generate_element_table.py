#!/usr/bin/python3
"""Writes sample/materials/element_table.cpp, the element and nuclide data of the materials
library, from the data tables that Debian's python3-periodictable package carries.

    /usr/bin/python3 tools/generate_element_table.py sample/materials/element_table.cpp

The package's modules are read as text: the string and dictionary literals that hold the
tables are taken out with Python's own parser, and none of the package's code runs.

- masses (u) and natural abundances: `massdata` in mass.py;
- densities (g/cm^3) of the elements in their natural form: `element_densities` in
  density.py (the gases' entries are of the liquid at its boiling point, marked by a
  temperature below 0 C);
- neutron bound coherent scattering lengths b_c (fm) and absorption cross-sections sigma_a
  (barn, at 1.798 A): `nsftable` in nsf.py;
- X-ray atomic scattering factors f1, f2 (Henke, Gullikson and Davis): xsf/*.nff, kept
  from the last point at or below 30 eV to 30 keV.

Numbers are written as the tables give them, so the C++ doubles are the tables' values.
"""

import ast
import os
import re
import subprocess
import sys

PACKAGE = "/usr/lib/python3/dist-packages/periodictable"
LOWEST_EV = 30.0
HIGHEST_EV = 30000.0
HIGHEST_XRAY_Z = 92


def literal(module, name):
    """The literal value assigned to `name` at the top level of a module of the package."""
    tree = ast.parse(open(os.path.join(PACKAGE, module)).read())
    for node in tree.body:
        if isinstance(node, ast.Assign) and any(getattr(t, "id", None) == name for t in node.targets):
            value = node.value
            if isinstance(value, ast.Call) and getattr(value.func, "id", None) == "dict":
                return {k.arg: ast.literal_eval(k.value) for k in value.keywords}
            return ast.literal_eval(value)
    sys.exit(f"{module}: no literal {name}")


def number(text):
    """A table entry as a C++ literal: uncertainty '(..)' and estimate '*' dropped, an upper
    limit '<x' taken at x; None for an empty entry."""
    text = text.strip().rstrip("*#")
    text = text.split("(")[0].lstrip("<")
    if text.startswith("[") and text.endswith("]"):  # mass number of the longest-lived isotope
        text = text[1:-1]
    if not text:
        return None
    float(text)
    return text


def cpp(value):
    return "kNotTabulated" if value is None else value


def package_version():
    try:
        debian = subprocess.run(["dpkg-query", "-W", "-f", "${Version}", "python3-periodictable"],
                                capture_output=True, text=True, check=True).stdout
    except (OSError, subprocess.CalledProcessError):
        debian = "unknown"
    return literal("__init__.py", "__version__"), debian


def read_masses():
    elements, isotopes = {}, {}
    for line in literal("mass.py", "massdata").splitlines():
        nuclide, mass, abundance, natural = line.split(",")
        z, symbol, a = nuclide.split("-")
        z, a = int(z), int(a)
        elements[z] = (symbol, number(natural))
        isotopes[(z, a)] = (number(mass), number(abundance))
    return elements, isotopes


def read_densities(symbols):
    table = literal("density.py", "element_densities")
    densities = {}
    for z, symbol in symbols.items():
        entry = table.get(symbol)
        caveat = ""
        if isinstance(entry, tuple):
            entry, caveat = entry
        liquid_gas = bool(re.match(r"T=-", caveat))
        densities[z] = (None if entry is None else repr(float(entry)), liquid_gas)
    return densities


def read_neutron_table():
    """{(z, a): (b_c, sigma_a)} with a = 0 for an element at natural abundance."""
    rows = {}
    for line in literal("nsf.py", "nsftable").splitlines():
        fields = line.split(",")
        parts = fields[0].split("-")
        z = int(parts[0])
        if z == 0:
            continue  # the free neutron
        a = int(parts[2]) if len(parts) == 3 else 0
        rows[(z, a)] = (number(fields[3]), number(fields[10]))
    # The table gives no element line for an element of one isotope: that isotope is the
    # element (a radioactive one only when nothing else of that element is listed).
    for z in {z for z, _ in rows}:
        listed = [a for (zz, a) in rows if zz == z]
        if 0 not in listed and len(listed) == 1:
            rows[(z, 0)] = rows[(z, listed[0])]
    return rows


def read_xray(symbol):
    path = os.path.join(PACKAGE, "xsf", symbol.lower() + ".nff")
    rows = [line.split() for line in open(path).read().splitlines()[1:] if line.strip()]
    kept, dropped = [], 0
    for energy, f1, f2 in rows:
        if kept and float(energy) <= float(kept[-1][0]):
            dropped += 1  # out of order: the first point at an energy is kept
            continue
        kept.append((energy, f1, f2))
    start = max(i for i, row in enumerate(kept) if float(row[0]) <= LOWEST_EV)
    kept = kept[start:]
    assert float(kept[-1][0]) == HIGHEST_EV, path
    assert all(float(f1) > -9999 for _, f1, _ in kept), path  # f1 is defined from 29 eV on
    return kept, dropped


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: generate_element_table.py OUTPUT.cpp")
    version, debian = package_version()
    elements, isotope_masses = read_masses()
    symbols = {z: s for z, (s, _) in elements.items() if z > 0}
    densities = read_densities(symbols)
    neutron = read_neutron_table()

    # Nuclides users write: those with a natural abundance and those with neutron data.
    nuclides = sorted(k for k in isotope_masses
                      if k[0] > 0 and (isotope_masses[k][1] is not None or k in neutron))
    for key in neutron:
        if key[1] and key not in isotope_masses:
            sys.exit(f"nsf.py: {key} has no mass in mass.py")

    out = []
    w = out.append
    w("// Generated by tools/generate_element_table.py; do not edit. Regenerate with")
    w("//   /usr/bin/python3 tools/generate_element_table.py sample/materials/element_table.cpp")
    w(f"// Source: the data tables of periodictable {version} (Debian python3-periodictable {debian}):")
    w("//   masses and abundances (mass.py), element densities from the CRC Handbook (density.py),")
    w("//   neutron b_c and sigma_a at 1.798 A from Rauch & Waschkowski as in the ILL Neutron Data")
    w("//   Booklet (nsf.py), X-ray f1 and f2 from Henke, Gullikson & Davis, At. Data Nucl. Data")
    w("//   Tables 54 (1993) 181, as updated by the CXRO (xsf/*.nff).")
    w("// Entries are the tables' numbers without their uncertainties; an upper limit <x is x.")
    dropped_total = 0
    xray = {}
    for z in range(1, HIGHEST_XRAY_Z + 1):
        xray[z], dropped = read_xray(symbols[z])
        if dropped:
            w(f"// {symbols[z]}: {dropped} X-ray point(s) out of energy order dropped (the first kept).")
        dropped_total += dropped
    w('#include "sample/materials/element_table.h"')
    w("")
    w("namespace tessan::sample {")
    w("")
    w("// {Z, A, mass u, natural abundance %, b_c fm, sigma_a barn}")
    w(f"const IsotopeRecord kIsotopes[{len(nuclides)}] = {{")
    for z, a in nuclides:
        mass, abundance = isotope_masses[(z, a)]
        b, sigma = neutron.get((z, a), (None, None))
        w(f"    {{{z}, {a}, {cpp(mass)}, {abundance or 0}, {{{cpp(b)}, {cpp(sigma)}}}}},")
    w("};")
    w("const int kIsotopeCount = sizeof kIsotopes / sizeof kIsotopes[0];")
    w("")
    points = []
    starts = {}
    for z in range(1, HIGHEST_XRAY_Z + 1):
        starts[z] = len(points)
        points.extend(xray[z])
    w("// {E eV, f1, f2}, element after element")
    w(f"const XrayPoint kXrayPoints[{len(points)}] = {{")
    for z in range(1, HIGHEST_XRAY_Z + 1):
        w(f"    // {symbols[z]}")
        rows = xray[z]
        for i in range(0, len(rows), 4):
            w("    " + " ".join(f"{{{e}, {f1}, {f2}}}," for e, f1, f2 in rows[i:i + 4]))
    w("};")
    w("")
    w("// {Z, symbol, mass u, density g/cm^3, gas, natural {b_c fm, sigma_a barn},")
    w("//  first isotope, isotopes, first X-ray point, X-ray points}")
    w(f"const ElementRecord kElements[{len(symbols)}] = {{")
    for z in sorted(symbols):
        density, gas = densities[z]
        b, sigma = neutron.get((z, 0), (None, None))
        first = next((i for i, k in enumerate(nuclides) if k[0] == z), 0)
        count = sum(1 for k in nuclides if k[0] == z)
        xs, xn = (starts[z], len(xray[z])) if z in xray else (0, 0)
        w(f'    {{{z}, "{symbols[z]}", {cpp(elements[z][1])}, {cpp(density)}, '
          f'{"true" if gas else "false"}, {{{cpp(b)}, {cpp(sigma)}}}, {first}, {count}, {xs}, {xn}}},')
    w("};")
    w("const int kElementCount = sizeof kElements / sizeof kElements[0];")
    w("")
    w("}  // namespace tessan::sample")
    with open(sys.argv[1], "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
