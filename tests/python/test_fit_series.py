"""tessan.fit_series: a series of synthetic curves whose film thickens, fitted with warm
starts and independently, each fit against tessan.fit of the same curve; the same film
as a tessan.Sample; the joint fit with a shared parameter against tessan-host's on the
same files; through a process pool and a two-worker Dask cluster (whatever a worker gets
must pickle), and the curves that cannot be fitted."""

import concurrent.futures
import csv
import json
import multiprocessing
import pickle
import re

import numpy as np
import pytest

import tessan
from conftest import run_host, write_numbers

Q = np.linspace(0.01, 0.22, 70)
VARY = {"thickness1": (80, 180), "roughness1": (1, 10), "scale": (0.8, 1.2)}
START = [1, 1.0, 0.0, 2.07, 2e-7, 3.0, 110.0, 4.2, 0.0, 5.0]
# START in the sample language, varied as VARY varies the wave.
SAMPLE = """stack: vacuum | film | substrate
layers:
  film: {material: {sld: 4.2e-6}, thickness: {magnitude: 110, unit: angstrom, vary: [80, 180]},
         roughness: {magnitude: 5, unit: angstrom, vary: [1, 10]}}
  substrate: {material: {sld: 2.07e-6}, roughness: {magnitude: 3, unit: angstrom}}
scale: {magnitude: 1, vary: [0.8, 1.2]}
background: 2e-7
"""
SAMPLE_NAMES = {"thickness1": "film.thickness", "roughness1": "film.roughness", "scale": "scale"}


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


def close_to_the_waves(sample_series, wave_series):
    # The same chi^2 under other names: the same optimum, up to the steps' rounding.
    for name, sample_name in SAMPLE_NAMES.items():
        waves, _ = wave_series.parameter(name)
        np.testing.assert_allclose(sample_series.parameter(sample_name)[0], waves, rtol=1e-6)


def test_a_sample_fits_as_its_coefficient_wave(curves):
    sample = tessan.Sample.from_string(SAMPLE)
    warm = tessan.fit_series(sample, curves)
    close_to_the_waves(warm, tessan.fit_series(START, curves, VARY))
    # Each warm start is the previous fit's sample values.
    for previous, this, data in zip(warm.fits, warm.fits[1:], curves[1:]):
        initial = {name: previous.values[name] for name in previous.varied_names}
        assert same_values(this, tessan.fit(sample, data, initial=initial,
                                            q_offset=previous.values["qOffset"]))
    shared = tessan.fit_series(sample, curves, shared=["scale"])
    close_to_the_waves(shared, tessan.fit_series(START, curves, VARY, shared=["scale"]))


def test_the_joint_fit_is_the_command_lines_and_pickles(curves, host_program, tmp_path):
    model = write_numbers(tmp_path / "start.txt", START)
    files = []
    for k, data in enumerate(curves):
        files.append(str(tmp_path / f"T{300 + 10 * k}K.dat"))
        np.savetxt(files[-1], np.column_stack([data.q, data.r, data.dr]), fmt="%r")
    run_host(host_program, "fit", "--model", model, "--series", *files, "--shared", "scale",
             "--vary", "thickness1=80:180", "--vary", "roughness1=1:10", "--vary", "scale=0.8:1.2",
             "-o", str(tmp_path / "series.csv"), "--report", str(tmp_path / "series.json"))
    series = tessan.fit_series(model, files, VARY, shared=["scale"], values=[300, 310, 320, 330])
    assert series.start == "joint" and series.shared == ["scale"]
    with open(tmp_path / "series.csv") as table:
        rows = list(csv.DictReader(table))
    # The same problem from the same start: the same optimum. The joint fit's last
    # digits vary from run to run (its stop within the tolerance moves by about 1e-7 σ),
    # far below what a different problem or start would change.
    for row, fit in zip(rows, series.fits):
        for name in VARY:
            sigma = float(row[name + "_sigma"])
            assert abs(fit.values[name] - float(row[name])) < 1e-4 * sigma, name
            assert fit.sigma[name] == pytest.approx(sigma, rel=1e-4)
    with open(tmp_path / "series.json") as report:
        joint = json.load(report)["series"]["joint"]
    assert series.joint.stopped == joint["stopped"] == "converged"
    assert series.joint.points == joint["points"] == 4 * len(Q)
    assert series.joint.chi2_per_point == pytest.approx(joint["chi2_per_point"], rel=1e-9)
    again = pickle.loads(pickle.dumps(series))
    assert again.joint == series.joint and again.shared == ["scale"]
    assert all(same_values(a, b) for a, b in zip(again.fits, series.fits))


def test_a_process_pool_gets_only_what_pickles(curves, tmp_path):
    local = tessan.fit_series(START, curves, VARY, start="independent")
    local_sample = tessan.fit_series(tessan.Sample.from_string(SAMPLE), curves, start="independent")
    (tmp_path / "film.yaml").write_text(SAMPLE)
    sample = tessan.Sample.from_file(tmp_path / "film.yaml")
    context = multiprocessing.get_context("spawn")  # fresh interpreters import tessan
    with concurrent.futures.ProcessPoolExecutor(2, mp_context=context) as pool:
        remote = tessan.fit_series(START, curves, VARY, map=pool.map, chunk=3)
        remote_sample = tessan.fit_series(sample, curves, map=pool.map, chunk=2)
    assert all(same_values(a, b) for a, b in zip(local.fits, remote.fits))
    assert all(same_values(a, b) for a, b in zip(local_sample.fits, remote_sample.fits))
    # A sample read from a file travels as its text: a worker needs no file.
    travelled = pickle.dumps(sample)
    (tmp_path / "film.yaml").unlink()
    arrived = pickle.loads(travelled)
    assert repr(arrived) == repr(sample) and arrived.parameters == sample.parameters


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
    ({"vary": None}, "vary is needed for a coefficient wave"),
    ({"values": [1, 2]}, "values gives 2 values for 4 files; give one per file"),
    ({"start": "cold"}, "start must be 'warm' or 'independent'"),
    ({"start": "warm", "map": map}, "a warm start fits the curves in order"),
    ({"start": "independent", "chunk": 0}, "chunk must be a whole number from 1 to 4"),
    ({"shared": ["scale"], "map": map},
     "shared fits the series as one problem from the model's values; separate fits take start and map"),
    ({"shared": ["scale"], "start": "independent"}, "separate fits take start and map"),
    ({"shared": ["scale"], "method": "de"}, "shared fits the series as one problem by lm; give no method='de'"),
    ({"shared": ["scale"], "uncertainty": "hessian"}, "by lm; give no uncertainty"),
    ({"shared": ["thickness9"]}, "shared parameter thickness9: unknown parameter 'thickness9'"),
    ({"shared": ["sld1"]}, "shared parameter sld1 is held"),
    ({"shared": ["scale"], "prior": {"scale": (1, 0.1)}}, "a shared parameter's prior would count once per curve"),
    # What every curve's fit would refuse is refused once, before any curve is fitted.
    ({"threads": 0}, "threads must be a whole number from 1 to"),
    ({"start": "independent", "method": "newton"}, "method is lm, de, global or mcmc, not 'newton'"),
    ({"method": "de", "population": 3}, "population must be a whole number from 5 to 100000, not 3"),
    ({"dq": -1.0}, "dq must be a finite width of 0 or more, not -1"),
    ({"globals": {"V_gausspoints": 0}}, "globals V_gausspoints: the smearing needs at least 1 point per Q"),
], ids=["no vary", "values", "start", "warm with map", "chunk", "shared with map", "shared with a start",
        "shared by de", "shared with hessian", "shared unknown", "shared held", "shared prior",
        "threads", "method", "population", "dq", "globals"])
def test_refuses_settings_that_cannot_be_used(curves, arguments, words):
    with pytest.raises(ValueError, match=re.escape(words)):
        tessan.fit_series(START, curves, **{"vary": VARY, **arguments})


def test_local_independent_fits_take_no_more_threads_than_one_fit_may(curves, monkeypatch):
    # Each fit on the most threads one fit may take: one fit at a time.
    pools = []
    real_pool = tessan.series._ThreadPoolExecutor

    def recording_pool(max_workers):
        pools.append(max_workers)
        return real_pool(max_workers=max_workers)

    monkeypatch.setattr(tessan.series, "_ThreadPoolExecutor", recording_pool)
    limit = tessan._tessan._thread_limit()
    series = tessan.fit_series(START, curves, VARY, start="independent", threads=limit)
    assert pools == [1] and all(f is not None for f in series.fits)
