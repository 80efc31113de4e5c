"""tessan.Sample (python/bind_sample.cpp): the same samples, curves and refusals as
tessan-host's --sample, and tessan.fit of a sample."""

import subprocess

import numpy as np
import pytest

import tessan
from conftest import run_host

FILM = """\
stack: air | SiO2 2 | 5 ( Fe 7 | Si 3 ) | Si
materials:
  Fe: {formula: Fe, mass_density: {magnitude: 7.87, vary: [7, 8.5]}}
  SiO2: {formula: SiO2, mass_density: 2.2}
globals:
  roughness: {magnitude: 3, unit: angstrom}
"""


@pytest.fixture
def film(tmp_path):
    path = tmp_path / "film.yaml"
    path.write_text(FILM)
    return path


@pytest.mark.parametrize("probe, energy, function", [
    (None, None, "Tessan_imagAll"),
    ("xray", 8.048, "Tessan_imagAll"),
])
def test_curves_match_the_command_line(film, host_program, probe, energy, function):
    sample = tessan.Sample.from_file(film)
    args = ["reflect", "--sample", str(film), "--q-range", "0.01", "0.25", "40"]
    if probe:
        args += ["--probe", probe, "--energy", repr(energy)]
    table = np.loadtxt(run_host(host_program, *args).splitlines()[1:])
    q = table[:, 0]
    call = sample.coefficients(probe=probe, energy=energy)
    assert call.function == function
    assert call.globals == {"Vmullayers": 2, "Vappendlayer": 1, "Vmulrep": 5}
    np.testing.assert_array_equal(sample.reflectivity(q, probe=probe, energy=energy), table[:, 1])


def test_parameters_say_value_unit_and_vary(film):
    p = tessan.Sample.from_file(film).parameters
    assert p["Fe.thickness"] == (70.0, "Å", None, None)
    assert p["Fe.mass_density"].vary == (7.0, 8.5)


def test_fit_recovers_the_sample_from_its_own_curve(film):
    truth = tessan.Sample.from_file(film)
    q = np.linspace(0.01, 0.25, 150)
    r = truth.reflectivity(q, dq=0.002)
    start = tessan.Sample.from_string(FILM.replace("mass_density: {magnitude: 7.87",
                                                   "mass_density: {magnitude: 7.5"))
    result = tessan.fit(start, tessan.Data(q, r, 0.03 * r), {"SiO2.thickness": (10, 30)}, dq=0.002)
    assert sorted(result.varied_names) == ["Fe.mass_density", "SiO2.thickness"]
    assert result.values["Fe.mass_density"] == pytest.approx(7.87, rel=1e-8)
    assert result.values["SiO2.thickness"] == pytest.approx(20.0, rel=1e-8)


@pytest.mark.parametrize("text, kwargs", [
    ("stack: air | Fe -7 | Si", {}),
    ("stack: air | 2.5 ( Fe 1 ) | Si", {}),
    ("stack: air | Fe 7 | Si", {"probe": "xray"}),
    ("stack: air | Fe 7 | Si", {"energy": 45}),
    ("stack: air | a | Si\nlayers: {a: {material: Fe, thickness: \"2 * b.thickness\"}}", {}),
])
def test_refusals_read_as_on_the_command_line(tmp_path, host_program, text, kwargs):
    path = tmp_path / "s.yaml"
    path.write_text(text)
    args = ["reflect", "--sample", str(path)]
    for key, value in kwargs.items():
        args += [f"--{key}", str(value)]
    done = subprocess.run([host_program, *args], capture_output=True, text=True)
    assert done.returncode == 2
    with pytest.raises(ValueError) as raised:
        tessan.Sample.from_file(path).coefficients(**kwargs)
    message = str(raised.value)
    assert message.split(": ", 1)[-1] in done.stderr, (message, done.stderr)
