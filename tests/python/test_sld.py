"""tessan.sld and tessan-host sld: SLDs against periodictable, whose data tables the
materials table is generated from, and the refusals both front ends share."""

import subprocess

import periodictable  # Debian's python3-periodictable, installed by tools/install-packages
import pytest

import tessan

# The constants tessan uses (CODATA 2018); periodictable carries older ones, so its SLDs
# are scaled by the ratios before the comparison.
AVOGADRO = 6.02214076e23
ELECTRON_RADIUS = 2.8179403262e-15
NEUTRON_SCALE = AVOGADRO / periodictable.constants.avogadro_number
XRAY_SCALE = NEUTRON_SCALE * ELECTRON_RADIUS / periodictable.constants.electron_radius

# density None: the natural density of the element, in both.
MATERIALS = [("Si", None), ("SiO2", 2.2), ("D2O", 1.1), ("H2O", 1.0), ("Ni", None),
             ("Fe", None), ("Au", None), ("Pt", None), ("Ti", None), ("C8H8", 1.05)]


def reference_density(formula, density):
    return periodictable.formula(formula).density if density is None else density


@pytest.mark.parametrize("formula,density", MATERIALS, ids=[m[0] for m in MATERIALS])
def test_neutron_sld_matches_periodictable(formula, density):
    ours = tessan.sld(formula, density=density)
    real, imag, _ = periodictable.neutron_sld(formula, density=reference_density(formula, density))
    assert ours.mass_density == pytest.approx(reference_density(formula, density), rel=1e-15)
    assert ours.real == pytest.approx(real * NEUTRON_SCALE, rel=1e-12)
    assert ours.imag == pytest.approx(imag * NEUTRON_SCALE, rel=1e-12)


@pytest.mark.parametrize("energy", [8.048, 17.48], ids=["CuKa", "MoKa"])
@pytest.mark.parametrize("formula,density", MATERIALS, ids=[m[0] for m in MATERIALS])
def test_xray_sld_matches_periodictable(formula, density, energy):
    ours = tessan.sld(formula, density=density, probe="xray", energy=energy)
    real, imag = periodictable.xray_sld(formula, density=reference_density(formula, density),
                                        energy=energy)
    assert ours.real == pytest.approx(real * XRAY_SCALE, rel=1e-12)
    assert ours.imag == pytest.approx(imag * XRAY_SCALE, rel=1e-12)
    assert ours.energy == energy


def test_estimates_and_resonance_absorbers_are_warned_about():
    with pytest.warns(UserWarning, match="7.284 g/cm\\^3 is an estimate"):
        alloy = tessan.sld("Ti0.27Co0.73")
    assert alloy.density_source.startswith("estimate")
    with pytest.warns(UserWarning, match="Gd absorbs through resonances"):
        tessan.sld("Gd")
    assert tessan.sld("C8H8").density_source == "polystyrene"


def test_the_result_unpacks_and_reports_its_inputs():
    water = tessan.sld("D2O", number_density=33.0, probe="xray", wavelength=1.5406)
    real, imag = water
    assert (real, imag) == (water.real, water.imag)
    assert water.number_density == pytest.approx(33.0, rel=1e-15)
    # The mass density is then derived, and says so.
    assert water.density_source == "from the number density given"
    assert tessan.sld("D2O", density=1.107).density_source == "given"
    assert water.energy == pytest.approx(12.398419843320026 / 1.5406, rel=1e-15)
    # Absorption alone: the intensity falls to 1/e over 1 / (2 λ ρ″).
    assert water.absorption_length == pytest.approx(1 / (2 * 1.5406 * imag * 1e-6), rel=1e-12)
    assert tessan.sld("Si", probe="neutron").energy is None
    # Iron, 2.2 μB per atom at 0.08491 atoms per Å^3, p = 2.6991 fm per μB.
    iron = tessan.sld("Fe", magnetic_moment=2.2)
    assert iron.magnetic == pytest.approx(10 * 0.084911 * 2.2 * 2.6991, rel=2e-5)
    assert tessan.sld("Fe").magnetic == 0


# Refused the same way by the command line and by Python: (command-line arguments,
# keyword arguments of tessan.sld, the message).
REFUSED = {
    "unknown element": (["SiXx2"], {"formula": "SiXx2"},
                        'formula "SiXx2" has an unknown element "Xx" (column 3)'),
    "unknown isotope": (["Fe[99]"], {"formula": "Fe[99]"},
                        'formula "Fe[99]" has an unknown isotope Fe[99] (column 1)'),
    "syntax": (["Ca(OH"], {"formula": "Ca(OH"},
               "formula \"Ca(OH\" has '(' without a matching ')' (column 3)"),
    "exchangeable hydrogen": (["C2HxO"], {"formula": "C2HxO"}, "Hx (exchangeable hydrogen)"),
    "negative density": (["Si", "--density", "-2.33"], {"formula": "Si", "density": -2.33},
                         "mass density -2.33 g/cm^3 is negative"),
    "negative number density": (["Si", "--number-density", "-50"],
                                {"formula": "Si", "number_density": -50},
                                "number density -50 per nm^3 is negative"),
    "gas": (["N"], {"formula": "N"}, "N is a gas at room temperature"),
    "no density at all": (["NO2"], {"formula": "NO2"}, "gases at room temperature"),
    "energy too high": (["Si", "--xray", "--energy", "31"],
                        {"formula": "Si", "probe": "xray", "energy": 31},
                        "photon energy 31 keV is outside the X-ray tables' 0.03 to 30 keV"),
    "wavelength too long": (["Si", "--xray", "--wavelength", "500"],
                            {"formula": "Si", "probe": "xray", "wavelength": 500},
                            "photon energy 0.0247968 keV is outside"),
    "no energy": (["Si", "--xray"], {"formula": "Si", "probe": "xray"},
                  "X-ray SLDs need a photon energy (keV) or a wavelength (Å)"),
    "neutron energy": (["Si", "--energy", "8"], {"formula": "Si", "energy": 8},
                       "a photon energy belongs to X-rays; neutrons take a wavelength"),
    "beyond uranium": (["NpO2", "--density", "11", "--xray", "--energy", "8"],
                       {"formula": "NpO2", "density": 11, "probe": "xray", "energy": 8},
                       "no X-ray scattering factors for Np (Z = 93)"),
    "magnetic X-rays": (["Fe", "--xray", "--energy", "8", "--magnetic-moment", "2.2"],
                        {"formula": "Fe", "probe": "xray", "energy": 8, "magnetic_moment": 2.2},
                        "a magnetic moment belongs to neutrons; X-rays do not see it"),
    "no scattering length": (["Ir[191]"], {"formula": "Ir[191]"},
                             "no neutron scattering length is tabulated for Ir[191]"),
}


@pytest.mark.parametrize("args,kwargs,message", REFUSED.values(), ids=REFUSED.keys())
def test_bad_input_is_refused_in_the_same_words(host_program, args, kwargs, message):
    with pytest.raises(ValueError) as raised:
        tessan.sld(**kwargs)
    assert message in str(raised.value)
    done = subprocess.run([host_program, "sld", *args], capture_output=True, text=True)
    assert done.returncode == 2
    assert done.stdout == ""
    assert done.stderr == f"tessan-host sld: {raised.value}\n"


@pytest.mark.parametrize("kwargs,message", [
    ({"density": 2.33, "number_density": 50}, "give a mass density or a number density, not both"),
    ({"probe": "xray", "energy": 8, "wavelength": 1.5}, "give a photon energy or a wavelength"),
    ({"probe": "muon"}, "probe must be 'neutron' or 'xray', not 'muon'"),
    ({"density": float("nan")}, "mass density nan is not a finite number"),
    ({"wavelength": 0}, "wavelength 0 Å is not a positive number"),
], ids=["two densities", "energy and wavelength", "probe", "nan density", "zero wavelength"])
def test_python_refuses_what_the_command_line_cannot_express(kwargs, message):
    with pytest.raises(ValueError, match=message):
        tessan.sld("Si", **kwargs)


def test_command_line_prints_the_same_sld_with_units(host_program):
    done = subprocess.run([host_program, "sld", "C8H8", "--density", "1.05", "--xray",
                           "--energy", "8.048"], capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    lines = dict(line.split(None, 2)[1:] if line.startswith("SLD") else ("", "")
                 for line in done.stdout.splitlines())
    ours = tessan.sld("C8H8", density=1.05, probe="xray", energy=8.048)
    real, unit = lines["real"].split(" ", 1)
    assert float(real) == pytest.approx(ours.real, rel=1e-5)
    assert unit == "× 10^-6 Å^-2"
    assert float(lines["imaginary"].split()[0]) == pytest.approx(ours.imag, rel=1e-5)
    assert "absorption, positive" in lines["imaginary"]
    help_text = subprocess.run([host_program, "sld", "--help"], capture_output=True,
                               text=True).stdout
    magnetic = subprocess.run([host_program, "sld", "Fe", "--magnetic-moment", "2.2"],
                              capture_output=True, text=True).stdout
    assert f"magnetic SLD       {tessan.sld('Fe', magnetic_moment=2.2).magnetic:.6g} × 10^-6 Å^-2" \
        in magnetic
    for words in ["rho = real - i*imaginary", "1/v law", "interpolated linearly in energy",
                  "Gases (H, N, O, F, Cl, the noble"]:
        assert words in help_text
