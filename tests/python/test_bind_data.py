"""tessan.read_data: the command line's readers, and tessan.Data."""

import os

import numpy as np
import pytest

import tessan

FWHM_PER_SIGMA = 2.3548200450309493

ORSO = (
    "# # ORSO reflectivity data file | 1.0 standard | YAML encoding\n"
    "# columns:\n"
    "# - {name: Qz, unit: 1/angstrom}\n"
    "# - {name: R}\n"
    "# - {error_of: R, error_type: uncertainty, value_is: sigma}\n"
    "# - {error_of: Qz, error_type: resolution, value_is: sigma}\n"
    "0.01 0.9 0.05 0.001\n"
    "0.02 0.5 0.02 0.002\n")
IGOR_TEXT = "IGOR\nWAVES/D q r\nBEGIN\n0.01 0.9\n0.02 0.5\nEND\n"


@pytest.mark.parametrize("name,text,resolution,dr,dq,format_name", [
    ("a.txt", "# Q R dR dQ\n0.01, 0.9, 0.05, 0.001\n0.02 0.5 0.02 0.002\n", None,
     [0.05, 0.02], [0.001, 0.002], "plain columns"),
    ("a.txt", "0.01 0.9 0.05 0.001\n0.02 0.5 0.02 0.002\n", "sigma",
     [0.05, 0.02], [0.001 * FWHM_PER_SIGMA, 0.002 * FWHM_PER_SIGMA], "plain columns"),
    ("a.txt", "0.01 0.9\n0.02 0.5\n", None, None, None, "plain columns"),
    ("a.ort", ORSO, None, [0.05, 0.02], [0.001 * FWHM_PER_SIGMA, 0.002 * FWHM_PER_SIGMA], "orso"),
    ("a.ort", ORSO, "fwhm", [0.05, 0.02], [0.001, 0.002], "orso"),
    ("a.itx", IGOR_TEXT, None, None, None, "igor text"),
])
def test_formats(tmp_path, name, text, resolution, dr, dq, format_name):
    path = tmp_path / name
    path.write_text(text)
    data = tessan.read_data(path, resolution=resolution)
    assert data.q.tolist() == [0.01, 0.02] and data.r.tolist() == [0.9, 0.5]
    assert (None if data.dr is None else data.dr.tolist()) == dr
    assert (None if data.dq is None else data.dq.tolist()) == dq
    assert data.format == format_name and len(data) == 2
    assert data.q.dtype == np.float64


def test_unreadable_and_malformed_files(tmp_path):
    with pytest.raises(OSError, match="cannot read"):
        tessan.read_data(tmp_path / "missing.txt")
    bad = tmp_path / "bad.txt"
    bad.write_text("0.1 1\n0.2 1 3\n")
    with pytest.raises(ValueError, match=r"bad.txt:2: 3 columns, but line 1 has 2"):
        tessan.read_data(str(bad))
    with pytest.raises(ValueError, match="resolution must be 'fwhm', 'sigma' or None"):
        tessan.read_data(bad, resolution="FWHM%")


def test_data_from_arrays_checks_its_columns():
    data = tessan.Data([0.01, 0.02], [1, 0.5], dr=[0.1, 0.1])
    assert data.dq is None and data.r.dtype == np.float64
    with pytest.raises(ValueError, match="dr has 1 values; q has 2"):
        tessan.Data([0.01, 0.02], [1, 0.5], dr=[0.1])
    with pytest.raises(ValueError, match="q must be one-dimensional"):
        tessan.Data([[0.01, 0.02]], [1, 0.5])


MEASURED = os.path.join(os.path.dirname(__file__), os.pardir, "data", "prist5_10K_m_025.Rqz.ort")


def test_zero_count_bins_are_left_out_with_the_command_lines_warning(tmp_path):
    with pytest.warns(UserWarning, match=r"8 of 79 points have dR = 0 and are left out "
                                         r"\(the first at line 47\)$"):
        data = tessan.read_data(MEASURED)
    assert len(data) == 71 and np.all(data.dr > 0)
    negative = tmp_path / "negative.txt"
    negative.write_text("0.1 1 0\n0.2 1 -0.1\n")
    with pytest.raises(ValueError, match=r"negative.txt:2: dR must be positive, not -0.1"):
        tessan.read_data(negative)


def test_angle_columns_are_read_as_the_command_line_reads_them(tmp_path):
    scan = tmp_path / "scan.dat"
    scan.write_text("-0.02 9000 1 1\n0.2 400 2 10\n0.4 0 1 1\n")
    with pytest.warns(UserWarning, match=r"1 of 3 points lies at θ <= 0 and is skipped \(at line 1\)$"):
        data = tessan.read_data(scan, columns="2theta counts time attenuation", energy=8.048)
    wavelength = 12.398419843320026 / 8.048  # hc in keV Å over the energy
    assert data.wavelengths == ((wavelength, 1.0),)
    np.testing.assert_array_equal(data.theta, [0.1, 0.2])
    np.testing.assert_allclose(data.q, 4 * np.pi * np.sin(np.radians(data.theta)) / wavelength, rtol=1e-15)
    # Rates counts × attenuation / time; Poisson errors carried the same way, one count's
    # for the empty bin.
    np.testing.assert_array_equal(data.r, [2000, 0])
    np.testing.assert_array_equal(data.dr, [100, 1])


@pytest.mark.parametrize("kwargs,message", [
    (dict(columns="2theta counts"), "angles need the wavelength"),
    (dict(columns="2theta counts", wavelength=1.54, energy=8), "give one of wavelength, energy and wavelengths"),
    (dict(columns="2theta counts", probe="neutron", energy=8), "neutrons take a wavelength"),
    (dict(columns="2theta counts", wavelength=-1), "a wavelength must be a positive number of Å, not -1"),
    (dict(columns="2theta counts", wavelengths=",".join(["1.54"] * 17)),
     "the number of wavelength lines must be a whole number from 1 to 16, not 17"),
    (dict(columns="2theta counts", wavelengths="1.54:0"),
     "a wavelength line's weight must be a positive number, not 0"),
    (dict(columns="q r", wavelength=1.54), "holds Q, not angles: the wavelength applies to angle data"),
    (dict(columns="2theta counts time", wavelength=1.54), "scan.dat:1: 2 columns, but the column list names 3"),
])
def test_angle_settings_are_refused_in_the_command_lines_words(tmp_path, kwargs, message):
    scan = tmp_path / "scan.dat"
    scan.write_text("0.2 400\n0.4 300\n")
    with pytest.raises(ValueError, match=message):
        tessan.read_data(scan, **kwargs)
