"""The worked examples of docs/python.md, run in order in one namespace, as a reader
would run them, each followed by a check that it did what the text says. A block
fenced as ```python not-run (one that needs a cluster) is shown but not run."""

import os
import re

import numpy as np
import pytest

DOC = os.path.join(os.path.dirname(__file__), os.pardir, os.pardir, "docs", "python.md")


def examples():
    with open(DOC, encoding="utf-8") as f:
        return re.findall(r"```python\n(.*?)```", f.read(), re.S)


def check_least_squares(ns):
    truth, fit, sigma = ns["truth"], ns["fit"], ns["sigma"]
    assert fit.success
    assert np.all(np.abs(fit.x - truth[ns["index"]]) < 3 * sigma)
    assert 0.5 < ns["chi2_per_point"] < 1.5


def check_tessan_fit(ns):
    result, fit, sigma = ns["result"], ns["fit"], ns["sigma"]
    assert result.stopped == "converged"
    # Both minimise the same chi^2 from the same start: the same optimum.
    got = np.array([result.values[name] for name in ns["varied"]])
    assert np.all(np.abs(got - fit.x) < 0.01 * sigma)
    assert np.allclose([result.sigma[name] for name in ns["varied"]], sigma, rtol=0.01)
    assert result.chi2_per_point == pytest.approx(ns["chi2_per_point"], rel=1e-6)


def check_emcee(ns):
    samples, fit, sigma = ns["samples"], ns["fit"], ns["sigma"]
    assert samples.shape[1] == len(fit.x)
    # The posterior sits on the optimum with about the covariance's widths.
    assert np.all(np.abs(np.median(samples, axis=0) - fit.x) < sigma)
    assert np.all((samples.std(axis=0) > 0.3 * sigma) & (samples.std(axis=0) < 3 * sigma))


def check_mcmc(ns):
    sampled, fit, sigma = ns["sampled"], ns["fit"], ns["sigma"]
    posterior = sampled.posterior
    assert posterior.chain.shape == (1500, 16, len(fit.x))
    for name, value, error in zip(ns["varied"], fit.x, sigma):
        assert abs(posterior.median[name] - value) < error
        low, high = posterior.interval68[name]
        assert 0.5 * error < (high - low) / 2 < 2 * error


def check_figure(ns):
    assert os.path.getsize("fit.png") > 10000
    z, sld, truth = ns["z"], ns["sld"], ns["truth"]
    assert abs(sld[0] - truth[2]) < 1e-3 and abs(sld[-1] - truth[3]) < 1e-3
    inside = np.interp(60.0, z, sld)
    assert abs(inside - (ns["result"].values["sld1"] * 0.9 + truth[3] * 0.1)) < 1e-3  # 10 % solvent


def check_platinum(ns):
    platinum = ns["platinum"]
    assert platinum.stopped == "converged" and platinum.points == 260
    # The synthetic film: 180 Å, roughnesses 6 and 4 Å, offset 4e-4, FWHM 0.0035.
    truth = {"thickness1": 180, "roughness1": 6, "roughnessBacking": 4, "qOffset": 4e-4,
             "dQ": 0.0035}
    for name, value in truth.items():
        assert abs(platinum.values[name] - value) < 4 * platinum.sigma[name], name
    assert 0.8 < platinum.reduced_chi2 < 1.3


def check_several(ns):
    contrast, iron = ns["contrast"], ns["iron"]
    assert [d.label for d in contrast.datasets] == ["d2o", "h2o"]
    assert all(0.5 < d.chi2_per_point < 1.5 for d in contrast.datasets)
    assert contrast.stopped == iron.stopped == "converged"
    # The synthetic iron film's magnetic SLD is 4.8.
    assert abs(iron.values["msld1"] - 4.8) < 3 * iron.sigma["msld1"]
    assert len(ns["up"]) == len(iron.datasets[0].q) and len(ns["down"]) == len(iron.datasets[1].q)


def check_sample(ns):
    multilayer = ns["multilayer"]
    assert ns["function"] == "Tessan_imagAll" and ns["block"]["Vmulrep"] == 10
    assert multilayer.stopped == "converged"
    # The synthetic multilayer: 7 nm iron at 7.87 g/cm³ and 7 nm silicon under 2 nm oxide.
    truth = {"iron.thickness": 70, "spacer.thickness": 70, "oxide.thickness": 20,
             "Fe.mass_density": 7.87}
    for name, value in truth.items():
        assert abs(multilayer.values[name] - value) < 4 * multilayer.sigma[name], name
    assert ns["xray"].shape == (200,) and np.all(ns["xray"] <= 1.0)


def check_series(ns):
    series, temperatures = ns["series"], ns["temperatures"]
    assert all(f.stopped == "converged" for f in series.fits)
    thickness, sigma = series.parameter("thickness1")
    truth = 110.0 + 0.1 * (np.array(temperatures) - 290)
    assert np.all(np.abs(thickness - truth) < 3 * sigma)


def check_annealing(ns):
    annealing = ns["annealing"]
    assert annealing.start == "joint" and annealing.joint.stopped == "converged"
    assert annealing.joint.points == sum(f.points for f in annealing.fits)
    for name in annealing.shared:
        assert len({f.values[name] for f in annealing.fits}) == 1, name
    # The synthetic film thins by 0.04 Å per K from 180 Å.
    thickness, sigma = annealing.parameter("film.thickness")
    truth = 180 - 0.04 * (annealing.values - 300)
    assert np.all(np.abs(thickness - truth) < 4 * sigma)


CHECKS = [check_least_squares, check_tessan_fit, check_emcee, check_mcmc, check_figure,
          check_platinum, check_several, check_sample, check_series, check_annealing]


def test_examples_run_and_do_what_they_say(tmp_path, monkeypatch):
    blocks = examples()
    assert len(blocks) == len(CHECKS)
    # The examples run from the repository's folder; their files go to a scratch one.
    (tmp_path / "docs").symlink_to(os.path.dirname(os.path.abspath(DOC)))
    monkeypatch.chdir(tmp_path)
    namespace = {"__name__": "__doc_example__"}
    for block, check in zip(blocks, CHECKS):
        exec(compile(block, DOC, "exec"), namespace)
        check(namespace)
