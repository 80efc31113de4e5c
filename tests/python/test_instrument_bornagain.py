"""Angle scans against BornAgain, an independent program: the footprint factor (the
ratio of a film's curve with a footprint to the same curve without one), the whole
model of a laboratory scan, and a synthetic measurement made with BornAgain that
tessan.fit recovers."""

import math

import numpy as np
import pytest

import tessan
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


# A laboratory scan of 25 nm of platinum on silicon: Cu Kα1 and Kα2, a Gaussian beam of
# 0.1 mm FWHM on a 10 mm sample, the angular zero 0.012° off.
LINES = ((1.54056, 1.0), (1.54439, 0.5))
LAB_THETA = np.arange(0.01, 3.0001, 0.005)
TRUTH = dict(thickness=252.0, roughness=5.5, offset=0.012, beam=0.1)


def bornagain_lab_scan(divergence_fwhm):
    """The scan's reflectivity by BornAgain: the lines' weighted mean, Névot-Croce
    roughness (as tessan's), the divergence as a Gaussian spread of the angles."""
    sample = ba.MultiLayer()
    sample.setRoughnessModel(ba.RoughnessModel.NEVOT_CROCE)
    sample.addLayer(ba.Layer(ba.MaterialBySLD("air", 0, 0)))
    sample.addLayerWithTopRoughness(
        ba.Layer(ba.MaterialBySLD("Pt", 137.5e-6, 13.6e-6), TRUTH["thickness"] * ba.angstrom),
        ba.LayerRoughness(TRUTH["roughness"] * ba.angstrom, 0, 0))
    sample.addLayerWithTopRoughness(ba.Layer(ba.MaterialBySLD("Si", 20.07e-6, 0.46e-6)),
                                    ba.LayerRoughness(4 * ba.angstrom, 0, 0))
    sigma = TRUTH["beam"] / (2 * math.sqrt(2 * math.log(2)))
    total = np.zeros_like(LAB_THETA)
    for wavelength, weight in LINES:
        scan = ba.AngularSpecScan(wavelength * ba.angstrom, (LAB_THETA + TRUTH["offset"]) * ba.deg)
        scan.setFootprintFactor(ba.FootprintGauss(2 * sigma / 10.0))
        if divergence_fwhm:
            scan.setAbsoluteAngularResolution(ba.RangedDistributionGaussian(25, 3.5),
                                              divergence_fwhm / 2.3548200450309493 * ba.deg)
        simulation = ba.SpecularSimulation()
        simulation.setScan(scan)
        simulation.setSample(sample)
        simulation.runSimulation()
        total += weight * np.asarray(simulation.result().array())
    return total / sum(weight for _, weight in LINES)


def platinum(thickness, roughness, scale=1.0, background=0.0):
    return [1, scale, 0, 0, 20.07, 4.6e-7, background, 4, thickness, 137.5, 1.36e-5, roughness]


def test_the_whole_model_of_a_lab_scan_is_bornagains(host_program, tmp_path):
    model, data = tmp_path / "film.txt", tmp_path / "scan.dat"
    model.write_text(" ".join(repr(float(v)) for v in platinum(TRUTH["thickness"], TRUTH["roughness"])))
    np.savetxt(data, np.column_stack([LAB_THETA, np.ones_like(LAB_THETA)]))
    run_host(host_program, "reflect", "--function", "Tessan_imagAll", "--model", str(model),
             "--data", str(data), "--columns", "theta,r",
             "--wavelengths", ",".join(f"{w}:{k}" for w, k in LINES), "--footprint", "gaussian",
             "--beam-width", str(TRUTH["beam"]), "--sample-length", "10",
             "--theta-offset", str(TRUTH["offset"]), "-o", str(tmp_path / "model.txt"))
    np.testing.assert_allclose(np.loadtxt(tmp_path / "model.txt", usecols=1), bornagain_lab_scan(0),
                               rtol=1e-9)


def test_a_lab_scan_made_by_bornagain_is_recovered_within_2_sigma(tmp_path):
    # Counts of a direct beam of 2e6 per second, 1 s per point, drawn with a fixed seed,
    # with a divergence of 0.01° FWHM.
    counts = np.random.default_rng(26).poisson(2e6 * bornagain_lab_scan(0.01) + 0.5)
    path = tmp_path / "scan.dat"
    np.savetxt(path, np.column_stack([LAB_THETA, counts]), fmt="%.3f %d")
    data = tessan.read_data(path, columns="theta,counts",
                            wavelengths=",".join(f"{w}:{k}" for w, k in LINES))
    vary = {"thickness1": (230, 270), "roughness1": (1, 12), "scale": (1e6, 4e6),
            "background": (0, 5), "thetaOffset": (-0.05, 0.05), "beamWidth": (0.03, 0.3)}
    result = tessan.fit(platinum(248, 7, 1.6e6, 1), data, vary, function="Tessan_imagAll",
                        footprint="gaussian", beam_width=0.08, sample_length=10, dtheta=0.01)
    assert result.reduced_chi2 < 1.5
    for name, truth in [("thickness1", TRUTH["thickness"]), ("roughness1", TRUTH["roughness"]),
                        ("thetaOffset", TRUTH["offset"]), ("beamWidth", TRUTH["beam"])]:
        assert abs(result.values[name] - truth) < 2 * result.sigma[name], (name, result.values[name])
