"""tessan.sld_profile: the depth profile tessan-host fit --plot draws."""

import numpy as np
import pytest

import tessan
from conftest import absorbing_film

# Si | 100 Å of SLD 4 with 25 % solvent | D2O; the block: 30 Å of SLD 1.
FILM = np.array([1, 1.0, 2.07, 6.36, 0.0, 2.0, 100.0, 4.0, 25.0, 3.0])
BLOCK = np.concatenate([FILM, [30.0, 1.0, 0.0, 2.0]])


def sld_at(z, sld, depth):
    return np.interp(depth, z, sld)


def test_media_layers_and_the_block():
    z, sld = tessan.sld_profile(FILM, points=801)
    assert z.shape == sld.shape == (801,)
    assert z[0] == -12.0 and z[-1] == 112.0  # four of the widest roughness beyond each end
    # Four roughnesses from an interface the step is complete to 3e-5 of its height.
    assert sld[0] == pytest.approx(2.07, abs=1e-3) and sld[-1] == pytest.approx(6.36, abs=1e-3)
    assert sld_at(z, sld, 50.0) == pytest.approx(4.0 * 0.75 + 6.36 * 0.25)
    # Three block repeats after layer 1 make the film 90 Å thicker.
    z, sld = tessan.sld_profile(BLOCK, globals={"Vmullayers": 1, "Vappendlayer": 1,
                                                "Vmulrep": 3})
    assert z[-1] == pytest.approx(112.0 + 90.0)
    assert sld_at(z, sld, 145.0) == pytest.approx(1.0)
    # Without the globals the block is not inserted, as in the plug-in.
    assert tessan.sld_profile(BLOCK)[0][-1] == pytest.approx(112.0)
    # The absorbing layout gives its real part.
    z, sld = tessan.sld_profile(absorbing_film(1), function="Tessan_imagAll")
    assert sld[-1] == pytest.approx(2.07, abs=1e-3)
    assert sld_at(z, sld, 17.5) == pytest.approx(4.5, abs=1e-3)
    # The magnetic layout: nuclear and magnetic SLD (header: sld, msld of the fronting,
    # then of the backing).
    iron = [1, 1.0, 0.0, 0.0, 2.07, 0.0, 1e-7, 3.0, 150.0, 8.02, 4.8, 4.0]
    z, sld, msld = tessan.sld_profile(iron, function="Tessan_bmagAll", magnetic=True)
    assert sld_at(z, sld, 75.0) == pytest.approx(8.02) and sld_at(z, msld, 75.0) == pytest.approx(4.8)
    assert msld[-1] == pytest.approx(0.0, abs=1e-5)


@pytest.mark.parametrize("kwargs,message", [
    (dict(coefs=FILM[:-1]), "coefs: 9 values do not fit TessanAll's layout"),
    (dict(coefs=np.concatenate([[np.nan], FILM[1:]])), "do not fit"),
    (dict(coefs=FILM, points=1), "points must be a whole number from 2 to 1000000, not 1"),
    (dict(coefs=FILM, points=2**40), "points must be a whole number from 2 to 1000000, not 1099511627776"),
    (dict(coefs=FILM, function="Nope"), "no coefficient layout is known for 'Nope'"),
    (dict(coefs=FILM, magnetic=True), "magnetic: TessanAll has no magnetic SLD"),
])
def test_refused(kwargs, message):
    with pytest.raises(ValueError, match=message):
        tessan.sld_profile(**kwargs)
