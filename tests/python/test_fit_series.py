"""tessan.fit_series: a series of synthetic curves whose film thickens, fitted with warm
starts and independently, each fit against tessan.fit of the same curve; through a
process pool and a two-worker Dask cluster (whatever a worker gets must pickle), and
the curves that cannot be fitted."""

import concurrent.futures
import multiprocessing

import numpy as np
import pytest

import tessan

Q = np.linspace(0.01, 0.22, 70)
VARY = {"thickness1": (80, 180), "roughness1": (1, 10), "scale": (0.8, 1.2)}
START = [1, 1.0, 0.0, 2.07, 2e-7, 3.0, 110.0, 4.2, 0.0, 5.0]


def curve(k):
    film = [1, 0.97, 0.0, 2.07, 2e-7, 3.0, 118.0 + 4 * k, 4.2, 0.0, 4.0]
    r = tessan.reflectivity(film, Q)
    dr = 0.03 * r + 1e-7
    return tessan.Data(Q, r + dr * np.random.default_rng(40 + k).normal(size=len(Q)), dr)


@pytest.fixture(scope="module")
def curves():
    return [curve(k) for k in range(4)]


def same_values(a, b):
    # The same fit from the same start on any thread: the same numbers, NaN included.
    return all(np.array_equal(a.values[n], b.values[n], equal_nan=True) for n in a.values)


def test_each_fit_is_tessan_fit_from_its_start(curves):
    warm = tessan.fit_series(START, curves, VARY, values=[300, 310, 320, 330])
    independent = tessan.fit_series(START, curves, VARY, start="independent")
    assert warm.start == "warm" and independent.start == "independent"
    assert list(warm.values) == [300, 310, 320, 330]
    previous = None
    for k, (w, i) in enumerate(zip(warm.fits, independent.fits)):
        assert w.stopped == i.stopped == "converged"
        assert same_values(i, tessan.fit(START, curves[k], VARY, threads=1))
        model = START if previous is None else previous.coefficients
        offset = None if previous is None else previous.values["qOffset"]
        assert same_values(w, tessan.fit(model, curves[k], VARY, q_offset=offset))
        previous = w
    thickness, sigma = independent.parameter("thickness1")
    assert np.all(np.abs(thickness - (118 + 4 * np.arange(4))) < 3 * sigma)


def test_a_process_pool_gets_only_what_pickles(curves):
    local = tessan.fit_series(START, curves, VARY, start="independent")
    context = multiprocessing.get_context("spawn")  # fresh interpreters import tessan
    with concurrent.futures.ProcessPoolExecutor(2, mp_context=context) as pool:
        remote = tessan.fit_series(START, curves, VARY, map=pool.map, chunk=3)
    assert all(same_values(a, b) for a, b in zip(local.fits, remote.fits))


@pytest.mark.filterwarnings("ignore::DeprecationWarning")  # tornado, inside distributed
def test_a_two_worker_dask_cluster(curves):
    distributed = pytest.importorskip("distributed", reason="python3-distributed is not installed")
    try:
        cluster = distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                           dashboard_address=None, silence_logs=40)
    except Exception as error:  # noqa: BLE001 - whatever keeps workers from starting
        pytest.skip(f"dask cannot start worker processes on this machine: {error}")
    with cluster, distributed.Client(cluster) as client:
        remote = tessan.fit_series(START, curves, VARY, map=client.map, chunk=2)
    local = tessan.fit_series(START, curves, VARY, start="independent")
    assert all(same_values(a, b) for a, b in zip(local.fits, remote.fits))


def test_curves_that_cannot_be_fitted_are_named_and_the_series_goes_on(curves, tmp_path):
    missing = str(tmp_path / "missing.dat")
    few = tessan.Data(Q[:2], curves[0].r[:2], curves[0].dr[:2])
    for start in ("warm", "independent"):
        series = tessan.fit_series(START, [curves[0], missing, few, curves[1]], VARY, start=start)
        assert [f is None for f in series.fits] == [False, True, True, False]
        assert missing in series.errors[1]
        assert "need more than 2 points" in series.errors[2]
        assert series.errors[0] is None and series.fits[3].stopped == "converged"
        with pytest.raises((OSError, ValueError), match="missing.dat|more than 2 points"):
            tessan.fit_series(START, [curves[0], few, missing], VARY, start=start, strict=True)


@pytest.mark.parametrize("arguments, words", [
    ({"values": [1, 2]}, "values gives 2 values for 4 files; give one per file"),
    ({"start": "cold"}, "start must be 'warm' or 'independent'"),
    ({"start": "warm", "map": map}, "a warm start fits the curves in order"),
    ({"start": "independent", "chunk": 0}, "chunk must be a whole number from 1 to 4"),
])
def test_refuses_settings_that_cannot_be_used(curves, arguments, words):
    with pytest.raises(ValueError, match=words):
        tessan.fit_series(START, curves, VARY, **arguments)
