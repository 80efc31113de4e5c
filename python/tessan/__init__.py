"""Specular reflectivity of thin-film stacks for neutrons and X-rays.

tessan calls the functions of the Tessan plug-in through the same stand-in host as the
``tessan-host`` command line, so both give the same numbers to the last bit.

    >>> import numpy as np, tessan
    >>> film = [1, 1, 2.07, 6.36, 1e-7, 3,  120, 1.41, 10, 4]
    >>> r = tessan.reflectivity(film, np.linspace(0.005, 0.3, 200))

functions()      the plug-in's functions
layout(name)     the names and units of a function's coefficients
reflectivity()   a function evaluated at every Q
sld_profile()    a film's SLD against depth
sld(formula)     a material's SLD from its chemical formula and density
read_data(path)  measured data: plain columns, ORSO (.ort) or Igor Text (.itx)
fit()            a model fitted to measured data: Levenberg-Marquardt, differential
                 evolution, or posterior sampling around the optimum
fit_problem()    the fit a description file (YAML) describes, as tessan-host fit --problem
fit_series()     every curve of a series fitted with one model or sample, in order or at
                 once, on the local processors or through a map such as a Dask
                 client's, or jointly with shared parameters
PluginError      a nonzero result code of the plug-in

Units: Q in Å⁻¹; thicknesses and roughnesses in Å; SLDs in 1e-6 Å⁻².
"""

import atexit as _atexit
import os as _os
from typing import (Dict as _Dict, Mapping as _Mapping, NamedTuple as _NamedTuple,
                    Optional as _Optional, Tuple as _Tuple)

import numpy as _np

from . import _tessan
from ._tessan import PluginError, Sld, layout, reflectivity, sld, sld_profile

__all__ = ["Data", "Dataset", "fit", "fit_problem", "fit_series", "FitResult", "Function",
           "functions", "JointSummary", "layout", "PluginError", "Posterior", "read_data",
           "reflectivity", "Sample", "SampleCall", "SampleParameter", "SeriesResult", "sld",
           "Sld", "sld_profile"]

_tessan._load(_os.path.join(_os.path.dirname(__file__), "_plugin", "tessan.so"))
_atexit.register(_tessan._unload)


class Function(_NamedTuple):
    """A function the plug-in declares."""

    name: str
    index: int  # in the plug-in's function table
    parameters: _Tuple[_Tuple[str, str], ...]  # (name, "wave" or "number"), declared order
    thread_safe: bool
    layout: _Optional[str]  # the coefficient layout it reads: "real SLD", "absorbing", "magnetic"

    @property
    def point(self) -> bool:
        """True for a function of one Q (coefficient wave and a number)."""
        return [kind for _, kind in self.parameters] == ["wave", "number"]


def functions() -> "list[Function]":
    """The plug-in's functions in the order of its function table."""
    return [Function(name, index, tuple(parameters), thread_safe, layout_name)
            for name, index, parameters, thread_safe, layout_name in _tessan._functions()]


class Data:
    """Measured reflectivity: q (Å⁻¹), r, dr (standard uncertainties) and dq (Å⁻¹, full
    width at half maximum), each a one-dimensional float64 array of the same length;
    dr and dq are None where there is no such column."""

    def __init__(self, q, r, dr=None, dq=None, *, format: str = "arrays", theta=None, dtheta=None,
                 wavelengths=()):
        self.q = _column(q, "q")
        self.r = _column(r, "r", len(self.q))
        self.dr = None if dr is None else _column(dr, "dr", len(self.q))
        self.dq = None if dq is None else _column(dq, "dq", len(self.q))
        self.format = format  # where it came from: "plain columns", "orso", "igor text"
        # An angle scan: each point's incidence angle θ (degrees) and divergence (degrees,
        # FWHM, or None), and the source's lines as (wavelength Å, weight); q is then
        # 4π sin θ / λ of the first line.
        self.theta = None if theta is None else _column(theta, "theta", len(self.q))
        self.dtheta = None if dtheta is None else _column(dtheta, "dtheta", len(self.q))
        self.wavelengths = tuple((float(w), float(k)) for w, k in wavelengths)

    def __len__(self) -> int:
        return len(self.q)

    def __repr__(self) -> str:
        columns = " ".join(name for name in ("q", "r", "dr", "dq", "theta", "dtheta")
                           if getattr(self, name) is not None)
        return f"<tessan.Data {len(self)} points: {columns} ({self.format})>"


def _column(values, name: str, length: _Optional[int] = None) -> _np.ndarray:
    column = _np.asarray(values, dtype=float)
    if column.ndim != 1:
        raise ValueError(f"{name} must be one-dimensional, not of shape {column.shape}")
    if length is not None and len(column) != length:
        raise ValueError(f"{name} has {len(column)} values; q has {length}")
    return column


def read_data(path, *, resolution: _Optional[str] = None, columns: _Optional[str] = None,
              wavelength: _Optional[float] = None, energy: _Optional[float] = None,
              wavelengths: _Optional[str] = None, probe: _Optional[str] = None) -> Data:
    """Measured data from a file, read as ``tessan-host reflect --data`` reads it.

    Formats, from the extension or the first line:
      plain columns  Q R [dR [dQ]], white space or commas, '#' comments;
      ORSO (.ort)    columns from its '# columns:' header, Q in 1/angstrom or 1/nm,
                     the first data set only;
      Igor Text (.itx)  the first waves in order are Q R [dR [dQ]].

    Q comes back in Å⁻¹ and dQ as a full width at half maximum. resolution ("fwhm" or
    "sigma") says how the file's dQ column is meant; by default FWHM for plain columns
    and Igor Text, and for ORSO what its header says (sigma when it says nothing).

    columns names the columns of a plain-text file, as ``tessan-host --columns`` does:
    "2theta,counts,time,attenuation", from 2theta theta q r dr counts time attenuation
    scan dq dtheta skip. Counts become the rate counts × attenuation / time with the
    Poisson error √counts (one count's for an empty bin); scans merge into one curve;
    points at θ <= 0 are skipped with a UserWarning. Angles need the wavelength (Å),
    an X-ray energy (keV) or wavelengths "1.54056:1,1.54439:0.5" (lines with weights);
    probe is "xray" (default) or "neutron" (wavelength only).

    Raises OSError when the file cannot be read, ValueError (naming the file and line)
    when it cannot be parsed.
    """
    q, r, dr, dq, format_name, theta, dtheta, lines = _tessan._read_data(
        _os.fspath(path), resolution, columns or "", wavelength, energy, wavelengths or "",
        probe or "")
    return Data(q, r, dr, dq, format=format_name, theta=theta, dtheta=dtheta, wavelengths=lines)


class Dataset(_NamedTuple):
    """One measured curve of a fit (a spin pair has two, labelled up and down)."""

    label: str            # "" for the one measurement of tessan.fit; "d2o", "fe.up", ...
    data: str             # where its data came from
    points: int           # inside the Q window
    chi2_per_point: float
    measurement: int      # index of its measurement (of FitResult.coefficients_of)
    q: _np.ndarray        # every measured Q, Å⁻¹
    model_curve: _np.ndarray  # the fitted model at q


class Posterior:
    """The posterior sampled by method="mcmc", as ``tessan-host fit --report`` gives it.

    median, interval68, interval95  by varied name: the median and the central 68 %
                    and 95 % intervals (lower, upper) of the kept samples
    autocorrelation_time  by varied name: the integrated autocorrelation time τ in
                    steps; autocorrelation_reliable says whether the chain is 50 τ long
    chain           the kept samples, shape (kept steps, walkers, varied parameters), in
                    the order of FitResult.varied_names; kept_steps holds their steps
    log_probability their log-probabilities, shape (kept steps, walkers)
    also: walkers, steps, burn, thin, seed, acceptance_fraction, samples and warning
    (empty, or why the chain is not to be trusted).
    """

    def __init__(self, report: dict, names: "list[str]"):
        self.median: _Dict[str, _Optional[float]] = dict(zip(names, report["median"]))
        self.interval68: _Dict[str, _Tuple[float, float]] = dict(zip(names, report["interval68"]))
        self.interval95: _Dict[str, _Tuple[float, float]] = dict(zip(names, report["interval95"]))
        self.autocorrelation_time: _Dict[str, _Optional[float]] = dict(
            zip(names, report["autocorrelation_time"]))
        self.autocorrelation_reliable: _Dict[str, bool] = dict(
            zip(names, report["autocorrelation_reliable"]))
        self.chain: _np.ndarray = _np.asarray(report["chain"])
        self.log_probability: _np.ndarray = _np.asarray(report["log_probability"])
        self.kept_steps: _np.ndarray = _np.asarray(report["kept_steps"], dtype=_np.int64)
        for key in ("walkers", "steps", "burn", "thin", "seed", "acceptance_fraction",
                    "samples", "warning"):
            setattr(self, key, report[key])

    def __repr__(self) -> str:
        return (f"<tessan.Posterior {self.samples} samples of {len(self.median)} parameters, "
                f"acceptance {self.acceptance_fraction:.2f}>")


class FitResult:
    """What tessan.fit or tessan.fit_problem found: the numbers of
    ``tessan-host fit --report``.

    values          every parameter by name (the layout's and the host's qOffset, dQ,
                    dQPercent, as label.name for a measurement's own; NaN for a
                    resolution that is not used)
    sigma           1σ of every parameter by name from (JᵀWJ)⁻¹: None when held, at a
                    bound, not determined, or unweighted; use it when dR are true
                    standard errors (reduced_chi2 near 1)
    sigma_scaled    sigma × √(χ²/(n − p)): use it when dR are right only up to a factor
                    or the model misfits; the only one of an unweighted fit
    sigma_hessian   from the full Hessian of χ² with uncertainty="hessian", else None
                    for every parameter; follows χ²'s own curvature on a misfit
    not_determined  by varied name: the data do not see it (a zero Jacobian column, a
                    combination they cannot tell apart, or σ wider than its bounds)
    varied_names    the varied parameters, the order of covariance and correlation
    covariance      (JᵀWJ)⁻¹ of the varied parameters; NaN rows at a bound or not
                    determined (a parameter at a bound is in the inverse, so the
                    others' σ include their correlation with it)
    correlation     the covariance scaled to unit diagonal
    chi2_per_point  Σ((R − model)/dR)² / n over the points inside the Q windows
    reduced_chi2    χ² / (n − p): near 1 when dR are true standard errors
    model_curve     the fitted model at every Q of the data; a pair (up, down) for a
                    spin pair (of the first measurement in a description)
    coefficients    the fitted coefficient wave, ready for tessan.reflectivity (of the
                    first measurement); coefficients_of[label] for each measurement
    datasets        one Dataset per measured curve: label, χ²/point, Q and model curve
    posterior       a Posterior after method="mcmc", else None
    stopped         "converged" or "evaluation limit"
    also: function, method, points, evaluations, seconds, threads, message, units,
    lower and upper (bounds by name, None when held), at_bound (by varied name),
    unweighted, priors ({name: (mean, sd)}).
    """

    def __init__(self, report: dict):
        names = report["names"]
        self.function: str = report["function"]
        self.method: str = report["method"]
        self.points: int = report["points"]
        self.evaluations: int = report["evaluations"]
        self.seconds: float = report["seconds"]
        self.threads: int = report["threads"]
        self.chi2_per_point: float = report["chi2_per_point"]
        self.reduced_chi2: float = report["reduced_chi2"]
        self.stopped: str = report["stopped"]
        self.message: str = report["message"]
        self.values: _Dict[str, float] = dict(zip(names, report["values"]))
        self.units: _Dict[str, str] = dict(zip(names, report["units"]))
        self.varied: _Dict[str, bool] = dict(zip(names, report["varied"]))
        self.lower: _Dict[str, _Optional[float]] = dict(zip(names, report["lower"]))
        self.upper: _Dict[str, _Optional[float]] = dict(zip(names, report["upper"]))
        self.varied_names: "list[str]" = list(report["varied_names"])
        varied_sigma = dict(zip(self.varied_names, report["sigma"]))
        self.sigma: _Dict[str, _Optional[float]] = {name: varied_sigma.get(name) for name in names}
        varied_scaled = dict(zip(self.varied_names, report["sigma_scaled"]))
        self.sigma_scaled: _Dict[str, _Optional[float]] = {
            name: varied_scaled.get(name) for name in names}
        varied_hessian = dict(zip(self.varied_names, report["sigma_hessian"] or []))
        self.sigma_hessian: _Dict[str, _Optional[float]] = {
            name: varied_hessian.get(name) for name in names}
        self.at_bound: _Dict[str, bool] = dict(zip(self.varied_names, report["at_bound"]))
        self.not_determined: _Dict[str, bool] = dict(zip(self.varied_names,
                                                         report["not_determined"]))
        self.unweighted: bool = report["unweighted"]
        self.priors: _Dict[str, _Tuple[float, float]] = dict(report["priors"])
        self.covariance: _np.ndarray = report["covariance"]
        self.correlation: _np.ndarray = report["correlation"]
        self.coefficients_of: _Dict[str, _np.ndarray] = dict(zip(report["labels"],
                                                               report["coefficients"]))
        self.coefficients: _np.ndarray = report["coefficients"][0]
        self.datasets: "list[Dataset]" = [Dataset(**d) for d in report["datasets"]]
        first = [d.model_curve for d in self.datasets if d.measurement == 0]
        self.model_curve = first[0] if len(first) == 1 else tuple(first)
        self.posterior: _Optional[Posterior] = (
            None if report["posterior"] is None else Posterior(report["posterior"], self.varied_names))

    def __repr__(self) -> str:
        varied = ", ".join(f"{name}={self.values[name]:.6g}" for name in self.varied_names)
        return (f"<tessan.FitResult {self.method} {self.stopped}: {varied}; "
                f"chi2/point {self.chi2_per_point:.4g}>")


def _priors(prior):
    """The prior argument as a dict, {} for None."""
    if prior is None:
        return {}
    if not isinstance(prior, _Mapping):
        raise ValueError("prior must be a dict of names and (mean, sd) pairs")
    return dict(prior)


def _resolved_model(model, vary, function, globals, host, footprint=None, probe=None,
                    energy=None, wavelength=None, absorption=True):
    """(model, function, globals) as the compiled part takes them: a tessan.Sample
    compiled for the probe (it chooses the function and adds its block's globals), a
    model file read, or the coefficient wave given. `host` holds the host's starts by
    keyword (q_offset, dq, dq_percent, resolution, the Q window q_min and q_max, and for
    an angle scan theta_offset, dtheta, beam_width, sample_length); those that are None
    are filled from the sample's or the model file's values."""
    if isinstance(model, Sample):
        # Its parameters are fitted; the file's vary ranges, then `vary`, say which.
        model = model._compile(probe, energy, wavelength, absorption)
        function = model.function
        if model.globals:
            globals = {**model.globals, **(globals or {})}
        if host["q_offset"] is None:
            host["q_offset"] = model.host_value("qOffset")
        if host["dq"] is None and host["dq_percent"] is None:
            host["dq"], host["dq_percent"] = model.host_value("dQ"), model.host_value("dQPercent")
    elif vary is None:
        raise ValueError("vary is needed for a coefficient wave: {name: (lower, upper)}")
    if isinstance(model, (str, bytes, _os.PathLike)):
        model, values = _tessan._read_model(_os.fspath(model))
        if host["q_offset"] is None:
            host["q_offset"] = values.get("qOffset")
        if host["dq"] is None and host["dq_percent"] is None:
            host["dq"], host["dq_percent"] = values.get("dQ"), values.get("dQPercent")
        if host["resolution"] is None:
            host["resolution"] = values.get("resolution")
        for key, name in (("theta_offset", "thetaOffset"), ("dtheta", "dTheta"), ("q_min", "qMin"),
                          ("q_max", "qMax")):
            if host[key] is None:
                host[key] = values.get(name)
        if footprint not in (None, "none"):
            for key, name in (("beam_width", "beamWidth"), ("sample_length", "sampleLength")):
                if host[key] is None:
                    host[key] = values.get(name)
    return model, function, globals


def _starts(initial):
    """The initial argument as a dict, {} for None."""
    if initial is None:
        return {}
    if not isinstance(initial, _Mapping):
        raise ValueError("initial must be a dict of names and starting values")
    return dict(initial)


def _as_data(data, resolution):
    """A tessan.Data and its source name, from a Data or a file."""
    if isinstance(data, (str, bytes, _os.PathLike)):
        return read_data(data, resolution=resolution), _os.fsdecode(data)
    if isinstance(data, Data):
        return data, "data"
    raise ValueError("data must be a tessan.Data or the path of a data file")


def _spin_pair(data):
    """(up, down) of a spin pair given as {"up": ..., "down": ...} or a pair; else None."""
    if isinstance(data, _Mapping):
        if set(data) != {"up", "down"}:
            raise ValueError("a spin pair's data is {'up': DATA, 'down': DATA}, not keys "
                             f"{sorted(map(str, data))}")
        return data["up"], data["down"]
    if isinstance(data, tuple) and len(data) == 2 and not isinstance(data[0], _np.ndarray):
        return data
    return None


_COUNT_DOC = """
    seed: the random draws of de and mcmc (0 to 2**64 - 1, default 1); the result for a
      seed is the same on any number of threads.
    population: de's members (5 to 100000; default 15 per varied parameter), or those
      of each of global's evolutions (default 6 per varied parameter).
    max_evaluations: a limit on model evaluations (default 100000); the result then
      says stopped == "evaluation limit".
    threads: how many threads evaluate the model at once (default one per processor,
      at most 4 per processor); the result does not depend on it.
    walkers, steps, burn, thin: method="mcmc" only: walkers of the ensemble (even, at
      least twice the varied parameters; default 32), moves of every walker (5000),
      first steps left out (1000, at most a quarter of the steps) and every thin-th
      step kept after them (1).
    prior: {name: (mean, sd)}, a Gaussian prior on each named varied parameter (a
      substrate roughness or a resolution known from elsewhere): one more residual
      (value - mean) / sd in lm and de, a term of the log-posterior in mcmc.
    uncertainty: "gauss-newton" (default) or "hessian", which adds sigma_hessian from
      the full Hessian of χ² (at most 2p² + 2p more evaluations).
    globals: the host's globals for the fit, such as {"Vmullayers": 2, ...} or
      {"V_gausspoints": 31} (1 to 1024); names the plug-in does not read are refused.
      A fit with globals runs alone: other calls wait for it.

    method="mcmc" runs lm first, then samples the posterior around its optimum with an
    affine-invariant ensemble sampler (stretch move), a uniform prior inside the bounds
    (times any Gaussian prior) and the likelihood exp(-χ²/2); the result's posterior holds the median, the 68 % and
    95 % intervals, τ and the chain. sigma assumes that dR are true standard errors
    (compare reduced_chi2 with 1); sigma_scaled does not. Runs without the GIL, on every processor;
    Ctrl-C stops it with KeyboardInterrupt.

    Counts outside their ranges, settings of another method and globals the plug-in
    does not read raise ValueError in the words of tessan-host fit.
"""


def fit(model, data, vary: _Optional[_Mapping[str, _Tuple[float, float]]] = None, *,
        function: str = "TessanAll", probe: _Optional[str] = None,
        energy: _Optional[float] = None, wavelength: _Optional[float] = None,
        absorption: bool = True,
        method: str = "lm", q_offset: _Optional[float] = None, dq: _Optional[float] = None,
        dq_percent: _Optional[float] = None, resolution: _Optional[str] = None,
        q_min: _Optional[float] = None, q_max: _Optional[float] = None,
        unweighted: bool = False, seed: _Optional[int] = None,
        population: _Optional[int] = None, max_evaluations: _Optional[int] = None,
        threads: _Optional[int] = None, walkers: _Optional[int] = None,
        steps: _Optional[int] = None, burn: _Optional[int] = None, thin: _Optional[int] = None,
        globals: _Optional[_Mapping[str, float]] = None,
        prior: _Optional[_Mapping[str, _Tuple[float, float]]] = None,
        uncertainty: str = "gauss-newton", footprint: _Optional[str] = None,
        beam_width: _Optional[float] = None, sample_length: _Optional[float] = None,
        theta_offset: _Optional[float] = None, dtheta: _Optional[float] = None,
        dlambda_over_lambda: _Optional[float] = None, objective: str = "chi2",
        initial: _Optional[_Mapping[str, float]] = None) -> FitResult:
    """Fits a model to measured data with the fitting library of ``tessan-host fit``.

    model: a tessan.Sample (its parameters are fitted, those with a vary range in the
      file and those in `vary`; probe, energy, wavelength and absorption say how it
      is seen, as in Sample.coefficients; it chooses the function), or
      the starting coefficient wave (an array in the layout of `function`, see
      tessan.layout), or the path of a model file as tessan-host reads it (numbers,
      '#' comments, the host's settings in '# host qOffset = ...' comments, which are
      the starts of q_offset, dq, dq_percent and resolution, and the Q window q_min,
      q_max, not given here, as tessan-host fit --model takes them).
    data: a tessan.Data, or the path of a data file (read as tessan.read_data reads
      it, with `resolution` when given; its dQ column, if any, smears the model unless
      dq or dq_percent is given). For function="Tessan_bmagAll" a spin pair,
      {"up": DATA, "down": DATA} or (up, down), fitted against both curves of one call.
    vary: {name: (lower, upper)} for the parameters to vary between finite bounds,
      e.g. {"thickness1": (300, 700), "roughness1": (1, 10), "qOffset": (-1e-3, 1e-3)};
      every other parameter is held at its start. Names are those of
      tessan.layout(function) (layerCount excepted).
    function: "TessanAll" (real SLDs), "Tessan_imagAll" (absorbing) or
      "Tessan_bmagAll" (polarised neutrons, a spin pair smeared on the host side).
    method: "lm" (Levenberg-Marquardt with bounds), "de" (differential evolution over
      the bounds, then Levenberg-Marquardt), "global" (for thick layers: starts placed
      by the data's fringe periods, evolved and polished) or "mcmc" (lm, then
      posterior sampling).
    q_offset, dq, dq_percent, resolution: the host-side parameters qOffset (Å⁻¹,
      added to every Q; default 0), dQ (a constant resolution, Å⁻¹) and dQPercent (a
      resolution of dQPercent % of Q) with their starts; resolution says whether dq,
      dq_percent and a data file's dQ column are a FWHM ("fwhm", the default for dq
      and dq_percent) or a standard deviation ("sigma"). A resolution must be finite
      and 0 or more, an offset finite.
    initial: {name: value}, starts in place of the model's (a warm start from an
      earlier fit's values, say); a varied start must lie inside its bounds.
    q_min, q_max: only points with q_min <= Q <= q_max (measured Q) enter χ².
    unweighted: every dR taken as 1 (for data without uncertainties).
    objective: "chi2" (default) or "log": Σ(log10 R − log10 model)² unweighted, the
      points with R <= 0 left out; σ is scaled by the residual variance.
    footprint, beam_width, sample_length, theta_offset, dtheta, dlambda_over_lambda:
      for an angle scan (data read with tessan.read_data(path, columns=...)): the
      footprint "gaussian" (beam FWHM) or "rectangular" (full width) of a beam_width
      (mm) on a sample sample_length (mm) long, the θ offset (degrees), the divergence
      (degrees, FWHM) and the relative wavelength spread (FWHM): the starts of the
      parameters beamWidth, sampleLength, thetaOffset and dTheta. A model file's host
      comments give those not given here.
    {counts}
    Raises ValueError for a problem that cannot be fitted (an unknown name, bounds
    that are not finite or not increasing, a start outside its bounds, nothing
    varied, too few points, dq for a function that does not smear, a start where the
    model is not finite, ...), tessan.PluginError for a result code of the plug-in.
    """
    data_resolution = resolution  # a data file's column follows only what is given here
    host = {"q_offset": q_offset, "dq": dq, "dq_percent": dq_percent, "resolution": resolution,
            "theta_offset": theta_offset, "dtheta": dtheta, "beam_width": beam_width,
            "sample_length": sample_length, "q_min": q_min, "q_max": q_max}
    model, function, globals = _resolved_model(model, vary, function, globals, host, footprint,
                                               probe, energy, wavelength, absorption)
    q_min, q_max = host["q_min"], host["q_max"]
    q_offset, dq, dq_percent, resolution = (host[k] for k in ("q_offset", "dq", "dq_percent",
                                                                "resolution"))
    theta_offset, dtheta, beam_width, sample_length = (
        host[k] for k in ("theta_offset", "dtheta", "beam_width", "sample_length"))
    pair = _spin_pair(data)
    spin_down = None
    if pair is not None:
        data, source = _as_data(pair[0], data_resolution)
        down, down_source = _as_data(pair[1], data_resolution)
        spin_down = (down.q, down.r, down.dr, down.dq, down_source)
    else:
        data, source = _as_data(data, data_resolution)
    vary = {} if vary is None else vary
    if not isinstance(vary, _Mapping):
        raise ValueError("vary must be a dict of names and (lower, upper) bounds")
    report = _tessan._fit(model, data.q, data.r, data.dr, data.dq, source, spin_down, dict(vary),
                          function, method, 0.0 if q_offset is None else q_offset, dq,
                          dq_percent, resolution or "fwhm", q_min, q_max, unweighted, seed,
                          population, max_evaluations, threads, walkers, steps, burn, thin,
                          globals, _priors(prior), uncertainty, data.theta, data.dtheta,
                          data.wavelengths, footprint or "", beam_width, sample_length,
                          theta_offset, dtheta, dlambda_over_lambda, objective,
                          _starts(initial))
    return FitResult(report)


def fit_problem(path, *, method: str = "lm", seed: _Optional[int] = None,
                population: _Optional[int] = None, max_evaluations: _Optional[int] = None,
                threads: _Optional[int] = None, walkers: _Optional[int] = None,
                steps: _Optional[int] = None, burn: _Optional[int] = None,
                thin: _Optional[int] = None,
                globals: _Optional[_Mapping[str, float]] = None,
                prior: _Optional[_Mapping[str, _Tuple[float, float]]] = None,
                uncertainty: str = "gauss-newton") -> FitResult:
    """Fits what a fit description file describes, as ``tessan-host fit --problem``.

    path: a YAML file naming the function, the model file, one entry per measurement
      (label, data, q-min, q-max, q-offset, dq or dq-percent, resolution, unweighted,
      its own parameters; a spin pair of Tessan_bmagAll as data: {up: FILE, down:
      FILE}) and the parameters, shared by every measurement or as label.name one
      measurement's own; see the README. It is read and checked by the command line's
      own code: the same file gives the same problem, refusals and numbers.
    method: "lm", "de", "global" or "mcmc", as for tessan.fit. The globals given here are added
      to the file's `set` and replace a global it sets; a prior given here replaces the
      file's prior of that name.
    {counts}
    Raises ValueError naming the file and line for a description that cannot be
    fitted, tessan.PluginError for a result code of the plug-in.
    """
    report = _tessan._fit_problem(_os.fspath(path), method, seed, population, max_evaluations,
                                  threads, walkers, steps, burn, thin, globals, _priors(prior),
                                  uncertainty)
    return FitResult(report)


# The counts and the sampling, described once for both.
fit.__doc__ = fit.__doc__.replace("{counts}", _COUNT_DOC.strip(), 1)
fit_problem.__doc__ = fit_problem.__doc__.replace("{counts}", _COUNT_DOC.strip(), 1)


class SampleParameter(_NamedTuple):
    """A parameter of a sample: its value, unit, vary range (or None) and, for a value
    computed from others, its expression (else None)."""
    value: float
    unit: str
    vary: _Optional[_Tuple[float, float]]
    expression: _Optional[str]


class SampleCall(_NamedTuple):
    """What a sample compiles to: the plug-in's function, its coefficient wave and the
    globals of a repeated block (empty when there is none)."""
    function: str
    coefficients: _np.ndarray
    globals: _Dict[str, float]


class Sample:
    """A sample in ORSO's model language, as ``tessan-host sample`` reads it.

    Sample.from_file(path) reads a YAML file, or the header of an .ort data file;
    Sample.from_string(text) reads YAML text. The probe is chosen where the sample is
    used: probe="neutron" (default, or what an .ort header says) or "xray" with
    energy (keV) or wavelength (Å); absorption=False leaves out neutron absorption.
    Lengths in the file are in nm unless its globals say otherwise; parameters are
    given in Å, g/cm³, 1/nm³ and 1e-6 Å⁻².

    Raises ValueError with the file and line for a sample that cannot be read.
    """

    def __init__(self, *, path: _Optional[str] = None, text: _Optional[str] = None):
        self._path = path
        self._text = text
        self._compiled_for = {}
        self._compile()  # refuses a bad sample at once

    @classmethod
    def from_file(cls, path) -> "Sample":
        return cls(path=_os.fspath(path))

    @classmethod
    def from_string(cls, text: str) -> "Sample":
        return cls(text=text)

    def __getstate__(self):
        # The text itself, so that a worker elsewhere needs no file; messages still
        # name the file.
        text = self._text
        if text is None:
            with open(self._path, encoding="utf-8-sig") as file:
                text = file.read()
        return {"path": self._path, "text": text}

    def __setstate__(self, state):
        self._path = state["path"]
        self._text = state["text"]
        self._compiled_for = {}

    def _compile(self, probe: _Optional[str] = None, energy: _Optional[float] = None,
                 wavelength: _Optional[float] = None, absorption: bool = True):
        key = (probe, energy, wavelength, absorption)
        if key not in self._compiled_for:
            if self._text is None:
                compiled = _tessan._compile_sample_file(self._path, probe or "", energy,
                                                        wavelength, absorption)
            else:
                compiled = _tessan._compile_sample_text(self._text, self._path or "<string>",
                                                        probe or "", energy, wavelength,
                                                        absorption)
            self._compiled_for[key] = compiled
        return self._compiled_for[key]

    @property
    def parameters(self) -> _Dict[str, SampleParameter]:
        """Every parameter by name (for neutrons), as tessan.fit's vary takes them."""
        return {p["name"]: SampleParameter(p["value"], p["unit"], p["vary"], p["expression"])
                for p in self._compile().parameters}

    def coefficients(self, *, probe: _Optional[str] = None, energy: _Optional[float] = None,
                     wavelength: _Optional[float] = None, absorption: bool = True) -> SampleCall:
        """The function, coefficient wave and globals the sample compiles to."""
        c = self._compile(probe, energy, wavelength, absorption)
        return SampleCall(c.function, c.coefficients, dict(c.globals))

    def reflectivity(self, q, dq=None, *, probe: _Optional[str] = None,
                     energy: _Optional[float] = None, wavelength: _Optional[float] = None,
                     absorption: bool = True, resolution: str = "fwhm") -> _np.ndarray:
        """The sample's reflectivity at q (Å⁻¹), smeared by dq (a constant or one per
        q; a FWHM unless resolution="sigma"). A magnetic sample gives spin up and
        spin down as tessan.reflectivity does for Tessan_bmagAll."""
        call = self.coefficients(probe=probe, energy=energy, wavelength=wavelength,
                                 absorption=absorption)
        if dq is not None and _np.ndim(dq) == 0:
            dq = _np.full(_np.shape(q), float(dq))
        return reflectivity(call.coefficients, q, dq, function=call.function,
                            resolution=resolution, globals=call.globals or None)

    def __repr__(self) -> str:
        return f"<tessan.Sample {self._path or 'from a string'}: {self.coefficients().function}>"


from .series import JointSummary, SeriesResult, fit_series  # noqa: E402  (it uses fit and read_data)
