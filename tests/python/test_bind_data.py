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
