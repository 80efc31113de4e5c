"""The footprint of an angle scan against BornAgain's, an independent program: the ratio
of a film's curve with a footprint to the same curve without one is the footprint
factor, in tessan-host reflect and in BornAgain's specular simulation alike."""

import math

import numpy as np
import pytest

from conftest import run_host

ba = pytest.importorskip("bornagain")  # Debian's python3-bornagain, tools/install-packages

WAVELENGTH = 1.54  # Å
THETA = np.linspace(0.02, 2.0, 60)  # degrees
FILM = "1 1 0 2.07 0 3\n100 4.0 0 4\n"  # TessanAll, background 0


def tessan_ratio(host_program, tmp_path, shape, beam_width, sample_length):
    model = tmp_path / "film.txt"
    model.write_text(FILM)
    data = tmp_path / "scan.dat"
    np.savetxt(data, np.column_stack([THETA, np.ones_like(THETA)]))
    common = ["reflect", "--model", str(model), "--data", str(data), "--columns", "theta,r",
              "--wavelength", str(WAVELENGTH)]

    def curve(extra, name):
        run_host(host_program, *common, *extra, "-o", str(tmp_path / name))
        return np.loadtxt(tmp_path / name, usecols=1)

    lit = curve(["--footprint", shape, "--beam-width", str(beam_width),
                 "--sample-length", str(sample_length)], "lit.txt")
    return lit / curve([], "plain.txt")


def bornagain_ratio(footprint):
    sample = ba.MultiLayer()
    sample.addLayer(ba.Layer(ba.MaterialBySLD("air", 0, 0)))
    sample.addLayer(ba.Layer(ba.MaterialBySLD("film", 4.0e-6, 0), 100 * ba.angstrom))
    sample.addLayer(ba.Layer(ba.MaterialBySLD("Si", 2.07e-6, 0)))

    def curve(factor):
        scan = ba.AngularSpecScan(WAVELENGTH * ba.angstrom, THETA * ba.deg)
        if factor is not None:
            scan.setFootprintFactor(factor)
        simulation = ba.SpecularSimulation()
        simulation.setScan(scan)
        simulation.setSample(sample)
        simulation.runSimulation()
        return np.asarray(simulation.result().array())

    return curve(footprint) / curve(None)


@pytest.mark.parametrize("shape,beam_width,sample_length", [
    ("gaussian", 0.1, 10.0),
    ("gaussian", 0.3, 4.0),
    ("rectangular", 0.1, 10.0),
    ("rectangular", 0.5, 20.0),
])
def test_footprint_matches_bornagain_on_an_angular_scan(host_program, tmp_path, shape, beam_width,
                                                        sample_length):
    if shape == "gaussian":
        # BornAgain's r is the beam's full width at e^(-1/2), 2σ, over the sample length.
        sigma = beam_width / (2 * math.sqrt(2 * math.log(2)))
        factor = ba.FootprintGauss(2 * sigma / sample_length)
    else:
        factor = ba.FootprintSquare(beam_width / sample_length)
    expected = bornagain_ratio(factor)
    got = tessan_ratio(host_program, tmp_path, shape, beam_width, sample_length)
    assert np.any(expected < 0.99)  # the scan reaches angles where the beam spills over
    np.testing.assert_allclose(got, expected, rtol=1e-6)
