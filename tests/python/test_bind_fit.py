"""tessan.fit: the fitting library's result as Python sees it, the same as tessan-host
fit --report; its refusals; and a fit with globals that no concurrent call sees."""

import _thread
import json
import os
import threading

import numpy as np
import pytest

import tessan
from conftest import PLUGIN, run_host

TRUTH = np.array([1, 1.0, 2.07, 6.36, 2e-7, 3.0, 120.0, 1.41, 10.0, 4.0])
Q = np.linspace(0.008, 0.25, 120)
VARY = {"thickness1": (50, 200), "roughness1": (1, 10), "background": (0, 1e-6)}


@pytest.fixture(scope="module")
def data():
    r = tessan.reflectivity(TRUTH, Q, 0.05 * Q)
    rng = np.random.default_rng(11)
    return tessan.Data(Q, r + rng.normal(0, 0.03 * r), dr=0.03 * r, dq=0.05 * Q)


def start():
    s = TRUTH.copy()
    s[6], s[9] = 105.0, 6.0
    return s


def test_result_holds_the_report_and_its_model_curve(data):
    result = tessan.fit(start(), data, VARY)
    assert result.stopped == "converged" and result.method == "lm"
    assert result.varied_names == ["background", "thickness1", "roughness1"]  # problem order
    names = [name for name, _ in tessan.layout("TessanAll")][1:]
    assert list(result.values) == names
    for name in names:
        assert result.varied[name] == (name in VARY)
        if name not in VARY:  # held: bit-identical, no sigma, no bounds
            assert result.sigma[name] is None and result.lower[name] is None
    for name, (lo, hi) in VARY.items():
        assert lo <= result.values[name] <= hi
        assert abs(result.values[name] - TRUTH[names.index(name) + 1]) < 3 * result.sigma[name]
    assert np.isnan(result.values["dQ"]) and result.values["qOffset"] == 0.0
    k = len(VARY)
    assert result.covariance.shape == result.correlation.shape == (k, k)
    assert np.allclose(np.diag(result.correlation), 1)
    assert np.allclose(np.sqrt(np.diag(result.covariance)),
                       [result.sigma[n] for n in result.varied_names])
    assert result.points == len(Q)
    assert result.reduced_chi2 == pytest.approx(result.chi2_per_point * len(Q) / (len(Q) - k))
    # The curve is the fitted coefficients through reflectivity, to the last bit.
    assert result.coefficients.tolist() == [result.values.get(n, v) for n, v in
                                            zip(["layerCount"] + names, TRUTH)]
    curve = tessan.reflectivity(result.coefficients, Q, data.dq)
    assert result.model_curve.tobytes() == curve.tobytes()
    one_thread = tessan.fit(start(), data, VARY, threads=1)
    assert one_thread.model_curve.tobytes() == curve.tobytes()


def test_host_side_parameters_window_and_files(data, tmp_path):
    # A constant resolution and a Q offset, varied, on the points of a window only.
    result = tessan.fit(start(), data, {**VARY, "qOffset": (-1e-3, 1e-3), "dQ": (1e-4, 5e-3)},
                        dq=2e-3, q_offset=1e-4, q_min=0.01, q_max=0.2)
    assert result.points == np.count_nonzero((Q >= 0.01) & (Q <= 0.2))
    assert -1e-3 <= result.values["qOffset"] <= 1e-3
    curve = tessan.reflectivity(result.coefficients, Q, result.values["dQ"],
                                q_offset=result.values["qOffset"])
    assert result.model_curve.tobytes() == curve.tobytes()
    # Model and data from files; differential evolution with a seed repeats itself.
    model_file, data_file = tmp_path / "film.txt", tmp_path / "measured.txt"
    model_file.write_text("# a film\n" + " ".join(repr(v) for v in start()) + "\n")
    data_file.write_text("".join(f"{a!r} {b!r} {c!r} {d!r}\n"
                                 for a, b, c, d in zip(data.q, data.r, data.dr, data.dq)))
    first = tessan.fit(model_file, str(data_file), VARY, method="de", seed=5)
    again = tessan.fit(str(model_file), data_file, VARY, method="de", seed=5)
    # A model file's host comments are the starts of what the call does not give.
    with open(model_file, "a") as f:
        f.write("# host qOffset = 0.0002\n# host dQ = 0.002 sigma\n")
    hosted = tessan.fit(model_file, data, VARY)
    assert (hosted.values["qOffset"], hosted.values["dQ"]) == (0.0002, 0.002)
    curve = tessan.reflectivity(hosted.coefficients, Q, 0.002, resolution="sigma", q_offset=0.0002)
    assert hosted.model_curve.tobytes() == curve.tobytes()
    assert tessan.fit(model_file, data, VARY, q_offset=0.0).values["qOffset"] == 0.0
    # Its Q window too, as tessan-host fit --model takes it; q_max given replaces the file's.
    with open(model_file, "a") as f:
        f.write("# host qMax = 0.1\n")
    assert tessan.fit(model_file, data, VARY).points == np.count_nonzero(Q <= 0.1)
    assert tessan.fit(model_file, data, VARY, q_max=0.2).points == np.count_nonzero(Q <= 0.2)
    with open(model_file, "a") as f:
        f.write("# host qMin = nan\n")
    with pytest.raises(ValueError, match=r"film.txt:6: host qMin must be a finite number, not nan$"):
        tessan.fit(model_file, data, VARY)
    assert first.method == "de"
    assert np.array(list(first.values.values())).tobytes() == \
        np.array(list(again.values.values())).tobytes()


@pytest.mark.parametrize("kwargs,message", [
    (dict(vary={"thickness9": (1, 2)}), "unknown parameter 'thickness9'; the parameters are"),
    (dict(vary={"layerCount": (1, 2)}), "layerCount is the number of layers"),
    (dict(vary={}), "nothing"),
    # Bounds and starts in the words of tessan-host fit --vary and of fit descriptions.
    (dict(vary={"thickness1": (200, 50)}), "thickness1: the lower bound 200 must be below the upper bound 50$"),
    (dict(vary={"thickness1": (50, np.inf)}), "thickness1: bounds must be finite numbers, not 50:inf$"),
    (dict(vary={"thickness1": (np.nan, 200)}), "thickness1: bounds must be finite numbers, not nan:200$"),
    (dict(vary={"thickness1": (-1e308, 1e308)}), "thickness1: the bounds may be at most 1e[+]300 apart"),
    (dict(vary={"thickness1": 50}), r"vary\['thickness1'\] must be a pair"),
    (dict(vary={"thickness1": (130, 200)}), "thickness1: the start .* lies outside its bounds 130:200$"),
    (dict(vary=VARY, function="parrattReflectance"), "function: parrattReflectance returns"),
    (dict(vary=VARY, method="newton"), "method is lm, de, global or mcmc, not 'newton'"),
    (dict(vary=VARY, dq=0.001, dq_percent=5), "give either dq or dq_percent, not both$"),
    (dict(vary={**VARY, "dQ": (1e-4, 1e-3)}), "dQ"),
    (dict(vary=VARY, resolution="hwhm"), "resolution is fwhm or sigma, not 'hwhm'$"),
    (dict(vary=VARY, q_min=1.0), "no point lies inside the Q window"),
    (dict(vary=VARY, q_min=np.nan), "q_min must be a finite number, not nan$"),
    (dict(vary=VARY, q_max=np.inf), "q_max must be a finite number, not inf$"),
    (dict(vary=VARY, max_evaluations=0), "max_evaluations must be a whole number from 1 to 1000000000, not 0"),
    (dict(vary=VARY, method="de", population=3), "population must be a whole number from 5 to 100000, not 3"),
    (dict(vary=VARY, seed=3), "seed belongs to method de, global or mcmc; lm draws no random numbers$"),
    (dict(vary=VARY, threads=0), "threads must be a whole number from 1 to [0-9]+, not 0"),
    # Counts as the command line reads them, never wrapped or cast.
    (dict(vary=VARY, method="de", population=0), "population must be a whole number from 5 to 100000, not 0$"),
    (dict(vary=VARY, method="de", population=-1), "population must be a whole number from 5 to 100000, not -1$"),
    (dict(vary=VARY, method="de", population=10**12), "population must be .*, not 1000000000000$"),
    (dict(vary=VARY, method="de", population=4294967301), "population must be .*, not 4294967301$"),
    (dict(vary=VARY, method="de", population=20.0), "population must be .*, not 20.0$"),
    (dict(vary=VARY, method="de", population=True), "population must be .*, not True$"),
    (dict(vary=VARY, method="de", seed=-1), "seed must be a whole number from 0 to 18446744073709551615, not -1$"),
    (dict(vary=VARY, method="mcmc", seed=2**64), "seed must be .*, not 18446744073709551616$"),
    (dict(vary=VARY, threads=10**6), "threads must be a whole number from 1 to [0-9]+, not 1000000$"),
    (dict(vary=VARY, method="mcmc", walkers=7), "method='mcmc': walkers must be even and at least twice"),
    (dict(vary=VARY, method="mcmc", walkers=10**6), "walkers must be a whole number from 2 to 100000"),
    (dict(vary=VARY, method="mcmc", steps=0), "steps must be a whole number from 1 to 1000000000, not 0"),
    (dict(vary=VARY, method="mcmc", steps=100, burn=100), "burn must be shorter than the steps of the run$"),
    (dict(vary=VARY, method="mcmc", thin=0), "thin must be a whole number from 1"),
    (dict(vary=VARY, walkers=8), "walkers, steps, burn and thin belong to method mcmc$"),
    (dict(vary=VARY, method="mcmc", population=20), "population belongs to method de or global$"),
    # The host side and the globals, refused as every route refuses them.
    (dict(vary=VARY, dq=-0.01), "dq must be a finite width of 0 or more, not -0.01"),
    (dict(vary=VARY, dq=np.nan), "dq must be a finite width of 0 or more, not nan"),
    (dict(vary=VARY, dq_percent=-5), "dq_percent must be a finite width of 0 or more, not -5"),
    (dict(vary=VARY, q_offset=np.nan), "q_offset must be a finite number, not nan"),
    (dict(vary=VARY, globals={"Vfoo": 1}), "globals Vfoo: the plug-in reads no global 'Vfoo'"),
    (dict(vary=VARY, globals={"V_gausspoints": 1e9}), "at most 1024 points per Q"),
    (dict(vary=VARY, globals={"V_gausspoints": 2.5}), "globals V_gausspoints=2.5: the smearing takes a whole number"),
    (dict(vary=VARY, globals={"Vmulrep": 1.5}), "globals Vmulrep=1.5: the plug-in reads Vmulrep as a whole number$"),
    (dict(vary=VARY, globals={"V_gausspoints": -1}), "V_gausspoints: the smearing needs at least 1 point"),
    # Priors and uncertainties, in the words of tessan-host fit --prior.
    (dict(vary=VARY, prior={"roughness1": (4, 0)}),
     "prior of roughness1: a normal prior needs a finite mean and a standard deviation above 0, not 4:0$"),
    (dict(vary=VARY, prior={"roughness9": (4, 1)}), "unknown parameter 'roughness9'"),
    (dict(vary=VARY, prior={"sld1": (1.4, 0.1)}), "sld1 has a prior but is held"),
    (dict(vary=VARY, prior={"roughness1": 4}), r"prior\['roughness1'\] must be a pair"),
    (dict(vary=VARY, uncertainty="bootstrap"), "uncertainty is gauss-newton or hessian, not 'bootstrap'$"),
    # Angle settings belong to angle scans; a log fit is not sampled.
    (dict(vary=VARY, footprint="gaussian", beam_width=0.1, sample_length=10), "holds Q, not angles"),
    (dict(vary=VARY, objective="log", method="mcmc"), "method='mcmc' samples exp"),
    (dict(vary=VARY, objective="l2"), "objective is chi2 or log, not 'l2'$"),
])
def test_problems_that_cannot_be_fitted_raise_value_error(data, kwargs, message):
    with pytest.raises(ValueError, match=message):
        tessan.fit(start(), data, **kwargs)


def test_bad_starts_and_plugin_failures(data):
    bad = start()
    bad[7] = np.nan
    with pytest.raises(ValueError, match="not finite at the start: .*sld1 = nan"):
        tessan.fit(bad, data, VARY)
    with pytest.raises(ValueError, match="do not fit"):
        tessan.fit(start()[:-1], data, VARY)
    with pytest.raises(ValueError, match=r"dq\[3\] must be a finite width of 0 or more, not -"):
        tessan.fit(start(), tessan.Data(data.q, data.r, data.dr, np.where(Q == Q[3], -Q, Q)), VARY)
    with pytest.raises(ValueError, match="has no dR column"):
        tessan.fit(start(), tessan.Data(data.q, data.r), VARY)
    unweighted = tessan.fit(start(), tessan.Data(data.q, data.r), VARY, unweighted=True)
    assert unweighted.points == len(Q) and unweighted.unweighted
    # Every dR taken as 1: only the scaled sigma means anything, and only it is given.
    assert all(unweighted.sigma[name] is None for name in VARY)
    assert unweighted.sigma_scaled["thickness1"] > 0
    with pytest.raises(ValueError, match="data must be a tessan.Data or the path"):
        tessan.fit(start(), (data.q, data.r), VARY)


def test_a_fits_globals_are_never_seen_by_concurrent_calls(data):
    # The fit smears with 5 points per Q; calls meanwhile, without globals, with 17.
    expected = tessan.reflectivity(TRUTH, Q, 0.05 * Q).tobytes()
    stop, mismatches, calls = threading.Event(), [], [0]

    def call_meanwhile():
        while not stop.is_set():
            calls[0] += 1
            if tessan.reflectivity(TRUTH, Q, 0.05 * Q).tobytes() != expected:
                mismatches.append(calls[0])

    caller = threading.Thread(target=call_meanwhile)
    caller.start()
    try:
        for _ in range(3):
            result = tessan.fit(start(), data, VARY, globals={"V_gausspoints": 5})
    finally:
        stop.set()
        caller.join()
    assert mismatches == [] and calls[0] > 0
    five = tessan.reflectivity(result.coefficients, Q, data.dq, globals={"V_gausspoints": 5})
    assert result.model_curve.tobytes() == five.tobytes()


@pytest.mark.parametrize("method,extra,kwargs", [
    ("lm", [], {}),
    ("de", ["--seed", "4"], dict(seed=4)),
    ("global", ["--seed", "4"], dict(seed=4)),
    ("lm", ["--prior", "roughness1=4.5:0.5", "--uncertainty", "hessian"],
     dict(prior={"roughness1": (4.5, 0.5)}, uncertainty="hessian")),
], ids=["lm", "de", "global", "lmPriorHessian"])
def test_agrees_with_tessan_host_fit_report(host_program, data, tmp_path, method, extra, kwargs):
    model_file, data_file = tmp_path / "film.txt", tmp_path / "measured.txt"
    model_file.write_text(" ".join(repr(float(v)) for v in start()) + "\n")
    data_file.write_text("".join(f"{a!r} {b!r} {c!r} {d!r}\n"
                                 for a, b, c, d in zip(data.q, data.r, data.dr, data.dq)))
    vary = {**VARY, "qOffset": (-1e-3, 1e-3)}
    report_file = tmp_path / "report.json"
    run_host(host_program, "fit", "--model", str(model_file), "--data", str(data_file),
             "--plugin", PLUGIN, "--method", method, *extra, "--q-offset", "1e-4",
             "--q-max", "0.2", "--report", str(report_file),
             *[arg for name, (lo, hi) in vary.items() for arg in ("--vary", f"{name}={lo!r}:{hi!r}")])
    report = json.loads(report_file.read_text())
    ours = tessan.fit(model_file, data_file, vary, method=method, q_offset=1e-4, q_max=0.2,
                      **kwargs)

    def number(value):
        return float("nan") if value is None else value

    assert report["varied_names"] == ours.varied_names
    for key in ("function", "method", "points", "evaluations", "stopped", "chi2_per_point",
                "reduced_chi2"):
        assert report[key] == getattr(ours, key), key
    for name, entry in report["parameters"].items():
        assert np.array(number(entry["value"])).tobytes() == np.array(ours.values[name]).tobytes()
        assert entry["sigma"] == ours.sigma[name], name
        assert entry.get("sigma_scaled") == (ours.sigma_scaled[name] if entry["varied"] else None)
        assert entry.get("sigma_hessian") == ours.sigma_hessian[name], name
        assert entry["prior"] == ({"normal": list(ours.priors[name])} if name in ours.priors else None)
        assert (entry["lower"], entry["upper"]) == (ours.lower[name], ours.upper[name])
    assert np.array(report["correlation"]).tobytes() == ours.correlation.tobytes()


@pytest.mark.parametrize("vary,kwargs", [
    ({"thickness1": (10, 3000), "sld1": (-2, 8), "roughness1": (1, 30), "background": (0, 1e-5)},
     dict(method="de", population=400)),
    (VARY, dict(method="mcmc", walkers=8, steps=50000)),  # interrupted while sampling
], ids=["de", "mcmc"])
def test_ctrl_c_stops_a_fit_with_keyboard_interrupt(data, vary, kwargs):
    # A long run on one thread, and Ctrl-C (simulated) a moment after it starts.
    finished = []
    timer = threading.Timer(0.1, _thread.interrupt_main)
    with pytest.raises(KeyboardInterrupt):
        timer.start()
        try:
            tessan.fit(start(), data, vary, threads=1, seed=2, **kwargs)
            finished.append(True)
        finally:
            timer.join()
    assert not finished


EXAMPLES = os.path.join(os.path.dirname(__file__), os.pardir, os.pardir, "docs", "examples")


def host_report(host_program, tmp_path, *args):
    report_file = tmp_path / "report.json"
    run_host(host_program, "fit", "--plugin", PLUGIN, "--report", str(report_file), *args)
    return json.loads(report_file.read_text())


def bits(values):
    return np.array([np.nan if v is None else v for v in values], dtype=float).tobytes()


def assert_same_fit(report, ours):
    assert report["varied_names"] == ours.varied_names
    for key in ("function", "method", "points", "stopped", "chi2_per_point", "reduced_chi2"):
        assert report[key] == getattr(ours, key), key
    for name, entry in report["parameters"].items():
        assert bits([entry["value"]]) == bits([ours.values[name]]), name
        assert entry["sigma"] == ours.sigma[name], name


@pytest.mark.parametrize("description", ["contrast.yaml", "polarised.yaml", "patchy.yaml"])
def test_a_description_fits_as_tessan_host_fit_problem_fits_it(host_program, tmp_path,
                                                                description):
    path = os.path.join(EXAMPLES, description)
    report = host_report(host_program, tmp_path, "--problem", path)
    ours = tessan.fit_problem(path)
    assert_same_fit(report, ours)
    assert [(d["label"], d["points"], d["chi2_per_point"]) for d in report["datasets"]] == \
        [(d.label, d.points, d.chi2_per_point) for d in ours.datasets]
    # Each curve's model at its fitted coefficients, as tessan.reflectivity computes it.
    for d in ours.datasets:
        assert d.q.shape == d.model_curve.shape and np.all(np.isfinite(d.model_curve))
    if ours.function == "Tessan_bmagAll":
        up, down = ours.model_curve
        assert [d.label for d in ours.datasets] == ["fe.up", "fe.down"]
        assert up is ours.datasets[0].model_curve and down is ours.datasets[1].model_curve
    elif description == "patchy.yaml":
        # The mixed area's curve: the weighted sum of its two structures' curves.
        assert sorted(ours.coefficients_of) == ["bare", "islands"]
        (patchy,) = ours.datasets
        dq = tessan.read_data(os.path.join(EXAMPLES, "patchy.dat")).dq
        w = ours.values["islands.fraction"]
        curve = (w * tessan.reflectivity(ours.coefficients_of["islands"], patchy.q, dq)
                 + (1 - w) * tessan.reflectivity(ours.coefficients_of["bare"], patchy.q, dq))
        assert patchy.label == "patchy"
        np.testing.assert_allclose(patchy.model_curve, curve, rtol=1e-15)
    else:
        assert sorted(ours.coefficients_of) == ["d2o", "h2o"]
        h2o = ours.datasets[1]
        curve = tessan.reflectivity(ours.coefficients_of["h2o"], h2o.q, tessan.read_data(
            os.path.join(EXAMPLES, "h2o.dat")).dq)
        assert h2o.model_curve.tobytes() == curve.tobytes()


def test_a_spin_pair_given_from_python_is_the_described_pair():
    described = tessan.fit_problem(os.path.join(EXAMPLES, "polarised.yaml"))
    vary = {"thickness1": (120, 180), "sld1": (7, 9), "msld1": (0, 7), "roughness1": (1, 12),
            "background": (1e-8, 1e-6)}
    up, down = (os.path.join(EXAMPLES, name) for name in ("up.dat", "down.dat"))
    for pair in ({"up": up, "down": down}, (tessan.read_data(up), tessan.read_data(down))):
        ours = tessan.fit(os.path.join(EXAMPLES, "iron.txt"), pair, vary, function="Tessan_bmagAll")
        assert ours.varied_names == described.varied_names
        assert bits(ours.values.values()) == bits(described.values.values())
        assert [d.label for d in ours.datasets] == ["up", "down"]
    with pytest.raises(ValueError, match="fits a spin pair: give the spin-down curve"):
        tessan.fit(os.path.join(EXAMPLES, "iron.txt"), up, vary, function="Tessan_bmagAll")
    with pytest.raises(ValueError, match=r"\{'up': DATA, 'down': DATA\}"):
        tessan.fit(os.path.join(EXAMPLES, "iron.txt"), {"up": up}, vary, function="Tessan_bmagAll")


def test_mcmc_gives_the_posterior_and_the_chain_of_tessan_host_fit(host_program, tmp_path):
    path = os.path.join(EXAMPLES, "contrast.yaml")
    settings = dict(walkers=16, steps=300, burn=60, thin=4, seed=3)
    chain_file = tmp_path / "chain.csv"
    report = host_report(host_program, tmp_path, "--problem", path, "--method", "mcmc",
                         "--chain", str(chain_file),
                         *[arg for k, v in settings.items() for arg in (f"--{k}", str(v))])
    ours = tessan.fit_problem(path, method="mcmc", **settings)
    assert_same_fit(report, ours)
    post = ours.posterior
    for name in ours.varied_names:
        entry = report["parameters"][name]
        assert entry["median"] == post.median[name]
        assert list(entry["interval68"]) == list(post.interval68[name])
        assert list(entry["interval95"]) == list(post.interval95[name])
        assert entry["autocorrelation_time"] == post.autocorrelation_time[name]
        low, high = post.interval95[name]
        assert low < post.interval68[name][0] < post.median[name] < post.interval68[name][1] < high
    sampler = report["sampler"]
    for key in ("walkers", "steps", "burn", "thin", "seed", "acceptance_fraction", "samples",
                "warning"):
        assert sampler[key] == getattr(post, key), key
    kept = (300 - 60 + 3) // 4
    assert post.chain.shape == (kept, 16, len(ours.varied_names))
    assert post.log_probability.shape == (kept, 16)
    assert post.kept_steps.tolist() == list(range(60, 300, 4))
    rows = np.loadtxt(chain_file, delimiter=",", skiprows=1)
    assert rows[:, 0].tolist() == np.repeat(post.kept_steps, 16).tolist()
    assert rows[:, 2].tobytes() == post.log_probability.ravel().tobytes()
    assert rows[:, 3:].tobytes() == post.chain.reshape(-1, len(ours.varied_names)).tobytes()
    # The chain depends on the seed, not on the threads.
    alone = tessan.fit_problem(path, method="mcmc", threads=1, **settings)
    assert alone.posterior.chain.tobytes() == post.chain.tobytes()


def test_mcmc_on_one_measurement_from_python(data):
    result = tessan.fit(start(), data, VARY, method="mcmc", walkers=8, steps=200, seed=1)
    assert result.method == "mcmc" and result.posterior.burn == 50  # a quarter of the steps
    for name in VARY:  # the posterior sits on the least-squares optimum
        assert abs(result.posterior.median[name] - result.values[name]) < 2 * result.sigma[name]
    assert tessan.fit(start(), data, VARY).posterior is None


def test_a_description_that_cannot_be_fitted_says_where(tmp_path):
    bad = tmp_path / "bad.yaml"
    bad.write_text(f"model: {os.path.join(EXAMPLES, 'polymer.txt')}\nmeasurements:\n"
                   f"  - data: {os.path.join(EXAMPLES, 'd2o.dat')}\n    dq: -0.001\n")
    with pytest.raises(ValueError, match=f"{bad}:4: dq must be a finite width of 0 or more"):
        tessan.fit_problem(bad)
    with pytest.raises(ValueError, match="globals Vfoo: the plug-in reads no global"):
        tessan.fit_problem(os.path.join(EXAMPLES, "contrast.yaml"), globals={"Vfoo": 1})
    with pytest.raises(ValueError, match="population must be a whole number from 5"):
        tessan.fit_problem(os.path.join(EXAMPLES, "contrast.yaml"), method="de", population=0)


LAB_SCAN = dict(columns="scan,2theta,counts,time,attenuation", wavelengths="1.54056:1,1.54439:0.5")
LAB_VARY = {"thickness1": (200, 300), "roughness1": (1, 12), "roughnessBacking": (1, 12),
            "background": (0, 5), "scale": (1e6, 4e6), "thetaOffset": (-0.05, 0.05),
            "beamWidth": (0.03, 0.3)}


@pytest.mark.parametrize("objective", ["chi2", "log"])
def test_an_angle_scan_fits_as_tessan_host_fit_fits_it(host_program, tmp_path, objective):
    start_file = os.path.join(EXAMPLES, "pt-lab-start.txt")
    scan_file = os.path.join(EXAMPLES, "pt-lab-scan.dat")
    report_file = tmp_path / "report.json"
    with pytest.warns(UserWarning, match="6 of 627 points lie at θ <= 0"):
        scan = tessan.read_data(scan_file, **LAB_SCAN)
    run_host(host_program, "fit", "--function", "Tessan_imagAll", "--model", start_file,
             "--data", scan_file, "--columns", LAB_SCAN["columns"], "--wavelengths",
             LAB_SCAN["wavelengths"], "--footprint", "gaussian", "--beam-width", "0.08",
             "--sample-length", "10", "--dtheta", "0.01", "--objective", objective,
             "--plugin", PLUGIN, "--report", str(report_file),
             *[arg for name, (lo, hi) in LAB_VARY.items() for arg in ("--vary", f"{name}={lo!r}:{hi!r}")])
    report = json.loads(report_file.read_text())
    ours = tessan.fit(start_file, scan, LAB_VARY, function="Tessan_imagAll", footprint="gaussian",
                      beam_width=0.08, sample_length=10, dtheta=0.01, objective=objective)
    assert report["objective"] == objective
    assert report["points"] == ours.points
    described = tessan.fit_problem(os.path.join(EXAMPLES, "pt-lab.yaml")) if objective == "chi2" else ours
    for name, entry in report["parameters"].items():
        for fitted in (ours, described):
            assert np.array(entry["value"]).tobytes() == np.array(fitted.values[name]).tobytes(), name
            assert entry["sigma"] == fitted.sigma[name], name
