"""A series of curves fitted with one model: tessan.fit_series.

The curves of a kinetic or temperature run are fitted one by one with the same model (a
coefficient wave or a tessan.Sample) and the same varied parameters, as ``tessan-host
fit --series`` fits them: in order, each from the previous fit's values (a warm start),
or independently, each from the model, several at once: on the local processors, or
wherever a ``map`` sends them (a Dask client's map, a concurrent.futures executor's
map). Everything handed to a worker pickles: the model as numbers or the sample's text,
the data as tessan.Data, the settings as a dict, and the results as FitResult; a worker
process loads the plug-in once, when it imports tessan. With shared parameters the
series is one problem instead, fitted here: the shared ones once for all curves, the
others per curve, as ``--shared`` fits it.
"""

import os as _os
from concurrent.futures import ThreadPoolExecutor as _ThreadPoolExecutor
from typing import (Callable as _Callable, List as _List, Mapping as _Mapping,
                    NamedTuple as _NamedTuple, Optional as _Optional, Sequence as _Sequence,
                    Tuple as _Tuple)

import numpy as _np

import tessan as _tessan

# One curve that cannot be fitted: an unreadable file, data the fit refuses, a result
# code of the plug-in. Kept as text, so that it pickles and the series goes on.
_FAILED = "failed"


class JointSummary(_NamedTuple):
    """The joint fit of a series with shared parameters as a whole, as the series report
    of ``tessan-host fit --series --shared`` gives it."""

    stopped: str            # "converged", "evaluation limit", ...
    message: str
    points: int             # over every curve fitted
    chi2_per_point: _Optional[float]
    evaluations: int        # curve evaluations, over every curve
    seconds: float
    iterations: int


class SeriesResult:
    """What tessan.fit_series found, curve by curve in the order given.

    fits            a FitResult per curve, None where the curve was not fitted; in a
                    joint fit each holds the shared parameters too, with sigmas from
                    the joint covariance (what the shared ones leave open included)
    errors          None where the curve was fitted, else why not ("PATH: ...")
    values          the series values given, or the curve indices 0, 1, ...
    start           "warm", "independent" or "joint"
    shared          the names fitted once for all curves (empty unless joint)
    joint           a JointSummary of the joint fit, else None
    parameter(name) (values, sigmas) of a varied parameter over the curves, NaN
                    where a curve has none
    """

    def __init__(self, fits, errors, values, start, shared=(), joint=None):
        self.fits: _List[_Optional[_tessan.FitResult]] = list(fits)
        self.errors: _List[_Optional[str]] = list(errors)
        self.values = _np.asarray(values, dtype=float)
        self.start: str = start
        self.shared: _List[str] = list(shared)
        self.joint: _Optional[JointSummary] = joint

    def parameter(self, name: str) -> _Tuple[_np.ndarray, _np.ndarray]:
        values = [_np.nan if f is None else f.values[name] for f in self.fits]
        sigmas = [_np.nan if f is None or f.sigma[name] is None else f.sigma[name] for f in self.fits]
        return _np.asarray(values, dtype=float), _np.asarray(sigmas, dtype=float)

    def __len__(self) -> int:
        return len(self.fits)

    def __repr__(self) -> str:
        converged = sum(f is not None and f.stopped == "converged" for f in self.fits)
        return f"<tessan.SeriesResult {len(self)} curves, {converged} converged ({self.start})>"


def _fit_one(model, data, vary, settings):
    """One curve's fit, or the reason it failed."""
    try:
        return _tessan.fit(model, data, vary, **settings), None
    except (ValueError, _tessan.PluginError) as error:
        return None, str(error)


def _fit_chunk(task):
    """[a worker] The fits of one task: (model, datasets, vary, settings)."""
    model, datasets, vary, settings = task
    return [_fit_one(model, data, vary, settings) for data in datasets]


def _check_settings(settings, threads):
    """Refuses, before any curve is read or fitted, the settings every curve's fit would
    refuse, in tessan.fit's words, as tessan-host fit --series refuses its options."""
    s = settings
    _tessan._tessan._check_fit_settings(
        s.get("q_offset") or 0.0, s.get("dq"), s.get("dq_percent"), s.get("resolution") or "fwhm",
        s.get("q_min"), s.get("q_max"), s.get("method", "lm"), s.get("uncertainty", "gauss-newton"),
        s.get("seed"), s.get("population"), s.get("max_evaluations"), threads, s.get("walkers"),
        s.get("steps"), s.get("burn"), s.get("thin"), s.get("globals"), s.get("objective", "chi2"))


def _warm_settings(model, settings, result):
    """The next fit's model and host-side starts from the previous fit's values: its
    coefficient wave, or for a sample the sample with its varied values as starts."""
    settings = dict(settings)
    settings["q_offset"] = result.values["qOffset"]
    if settings.get("dq") is not None:
        settings["dq"] = result.values["dQ"]
    if settings.get("dq_percent") is not None:
        settings["dq_percent"] = result.values["dQPercent"]
    if isinstance(model, _tessan.Sample):
        settings["initial"] = {name: result.values[name] for name in result.varied_names}
        return model, settings
    return result.coefficients, settings


def _read(datasets, resolution, strict):
    """Each dataset as a tessan.Data (read here, so that workers need no files), or its
    error."""
    read, errors = [], []
    for data in datasets:
        if isinstance(data, _tessan.Data):
            read.append(data)
            errors.append(None)
            continue
        try:
            read.append(_tessan.read_data(data, resolution=resolution))
            errors.append(None)
        except (OSError, ValueError) as error:
            if strict:
                raise
            read.append(None)
            errors.append(f"{_os.fsdecode(data)}: {error}" if _os.fsdecode(data) not in str(error)
                          else str(error))
    return read, errors


# What a joint fit takes of tessan.fit's keywords; method only as "lm".
_JOINT_OPTIONS = {"function", "probe", "energy", "wavelength", "absorption", "q_offset", "dq",
                  "dq_percent", "q_min", "q_max", "unweighted", "max_evaluations", "globals",
                  "prior", "method"}


def _check_joint(start, map, options):
    """ValueError, in the command line's words, for what a joint fit cannot take."""
    if start is not None or map is not None:
        raise ValueError(_tessan._tessan._joint_with_separate_fits("shared", "start and map"))
    method = options.get("method", "lm")
    if method != "lm":
        raise ValueError(_tessan._tessan._joint_by_other_method("shared", f"method={method!r}"))
    others = sorted(set(options) - _JOINT_OPTIONS)
    if others:
        raise ValueError(_tessan._tessan._joint_by_other_method("shared", others[0]))


def _fit_jointly(model, datasets, read, errors, vary, shared, settings, threads, strict):
    """The fits of a series with shared parameters, as one problem; None where a curve
    could not be read or its start evaluated, with the reason in `errors`."""
    settings = dict(settings)
    host = {key: settings.pop(key, None) for key in ("q_offset", "dq", "dq_percent", "q_min", "q_max")}
    host.update(resolution=settings.pop("resolution"), theta_offset=None, dtheta=None,
                beam_width=None, sample_length=None)
    compiled, function, globals = _tessan._resolved_model(
        model, vary, settings.pop("function", "TessanAll"), settings.pop("globals", None), host,
        None, settings.pop("probe", None), settings.pop("energy", None),
        settings.pop("wavelength", None), settings.pop("absorption", True))
    usable = [i for i, data in enumerate(read) if data is not None]
    curves = []
    for i in usable:
        data = read[i]
        if data.theta is not None:
            raise ValueError("a joint fit of a series takes curves against Q, not angle scans")
        source = _os.fsdecode(datasets[i]) if not isinstance(datasets[i], _tessan.Data) else "data"
        curves.append((data.q, data.r, data.dr, data.dq, source))
    if not curves:
        raise ValueError("no curve of the series can be read: " + str(errors[0]))
    summary, outcomes = _tessan._tessan._fit_joint_series(
        compiled, curves, {} if vary is None else dict(vary), list(shared), function,
        0.0 if host["q_offset"] is None else host["q_offset"], host["dq"], host["dq_percent"],
        host["resolution"] or "fwhm", host["q_min"], host["q_max"],
        settings.pop("unweighted", False), settings.pop("max_evaluations", None), threads,
        globals, _tessan._priors(settings.pop("prior", None)))
    fits = [None] * len(read)
    for i, outcome in zip(usable, outcomes):
        if isinstance(outcome, str):
            errors[i] = outcome
            if strict:
                raise ValueError(outcome)
        else:
            fits[i] = _tessan.FitResult(outcome)
    return fits, JointSummary(**summary)


def fit_series(model, datasets: _Sequence,
               vary: _Optional[_Mapping[str, _Tuple[float, float]]] = None, *,
               values: _Optional[_Sequence[float]] = None, start: _Optional[str] = None,
               shared: _Optional[_Sequence[str]] = None, map: _Optional[_Callable] = None,
               chunk: int = 1, strict: bool = False, threads: _Optional[int] = None,
               resolution: _Optional[str] = None, **options) -> SeriesResult:
    """Fits every curve of a series with the same model and the same varied parameters.

    model: a tessan.Sample (its parameters are fitted, those with a vary range in the
      file and those in `vary`; probe, energy, wavelength and absorption in `options`
      say how it is seen), the starting coefficient wave, or the path of a model file
      (its host comments give the starts of q_offset, dq, dq_percent and resolution and
      the Q window),
      as for tessan.fit.
    datasets: the curves in the order of the series: tessan.Data or paths of data
      files (read here, with `resolution`, before any fit).
    vary: {name: (lower, upper)}, as for tessan.fit (needed for a coefficient wave).
    values: the series value of each curve (a time, a temperature), one per dataset.
    start: "warm" (the default without `map`): in the order given, each fit from the
      previous fit's values (the last that did not fail), each on every processor;
      "independent" (the default with `map`): every fit from the model, several at once.
    shared: names of varied parameters fitted once for all curves, the others per
      curve, as one problem by Levenberg-Marquardt (``tessan-host fit --shared``):
      100 curves of 5 own and 3 shared parameters are 503 unknowns, solved at about the
      cost of the 100 separate fits. It starts from the model's values and runs here
      (no start, no map); max_evaluations counts per curve, threads are the curves
      evaluated at once (default: one per processor). SeriesResult.joint then holds the
      joint fit's summary.
    map: where independent fits run: None for the local processors (a thread per
      processor, each fit on one), or a callable map(function, tasks) returning the
      results in order or as futures, such as a dask.distributed Client's map or a
      concurrent.futures executor's map.
    chunk: curves per task handed to `map` (1 to len(datasets)): a task of several
      curves pays a worker's round trip once.
    strict: raise at the first curve that cannot be read or fitted, instead of
      recording why in SeriesResult.errors and going on.
    threads: the threads of each fit (default: all for warm starts, 1 for independent
      fits, which fill the processors with fits; on the local processors no more run
      at once than keeps their threads within what one fit may take).
    options: every other keyword of tessan.fit (function, method, q_offset, dq, q_min,
      max_evaluations, globals, ...); a joint fit takes function, the probe's four,
      q_offset, dq, dq_percent, q_min, q_max, unweighted, max_evaluations, globals and
      prior (not on a shared name, which would count once per curve).

    A fit that stops at its evaluation limit is kept (its stopped says so); one that
    fails records its reason. Raises ValueError, before any curve is read, for settings
    every curve's fit would refuse (the method, its counts, globals, the host side, in
    tessan.fit's words), values not one per dataset, no
    datasets or more than 100 000, an unknown start, start="warm" with a map, a chunk
    out of range, and with shared: a name that is not a varied parameter, a start or a
    map, or a method other than lm, in the words of tessan-host fit, and no curve that
    can be read and started from.
    """
    datasets = list(datasets)
    _tessan._tessan._check_series_curves(len(datasets))
    if values is not None:
        _tessan._tessan._check_series_values(len(values), len(datasets))
    joint = bool(shared)
    if joint:
        _check_joint(start, map, options)
    elif start is None:
        start = "warm" if map is None else "independent"
    if not joint and start not in ("warm", "independent"):
        raise ValueError(f"start must be 'warm' or 'independent', not {start!r}")
    if start == "warm" and map is not None:
        raise ValueError("a warm start fits the curves in order, each from the one before; "
                         "map runs independent fits: give start='independent'")
    if isinstance(chunk, bool) or not isinstance(chunk, int) or not 1 <= chunk <= max(1, len(datasets)):
        raise ValueError(f"chunk must be a whole number from 1 to {max(1, len(datasets))}, "
                         f"not {chunk!r}")
    if vary is None and not isinstance(model, _tessan.Sample):
        raise ValueError("vary is needed for a coefficient wave: {name: (lower, upper)}")
    settings = dict(options, resolution=resolution)
    if not joint:
        _check_settings(settings, threads)
    vary = None if vary is None else dict(vary)
    series_values = range(len(datasets)) if values is None else values
    if joint:
        read, errors = _read(datasets, resolution, strict)
        fits, summary = _fit_jointly(model, datasets, read, errors, vary, shared, settings,
                                     threads, strict)
        return SeriesResult(fits, errors, series_values, "joint", shared, summary)
    if isinstance(model, (str, bytes, _os.PathLike)):
        coefficients, host = _tessan._tessan._read_model(_os.fspath(model))
        if settings.get("q_offset") is None:
            settings["q_offset"] = host.get("qOffset")
        if settings.get("dq") is None and settings.get("dq_percent") is None:
            settings["dq"], settings["dq_percent"] = host.get("dQ"), host.get("dQPercent")
        if settings.get("resolution") is None:
            settings["resolution"] = host.get("resolution")
        for key, name in (("q_min", "qMin"), ("q_max", "qMax")):
            if settings.get(key) is None:
                settings[key] = host.get(name)
        model = coefficients
    if not isinstance(model, _tessan.Sample):
        model = _np.array(model, dtype=float)
    read, errors = _read(datasets, resolution, strict)
    fits = [None] * len(datasets)
    if start == "warm":
        settings["threads"] = threads
        current_model, current = model, settings
        for i, data in enumerate(read):
            if data is None:
                continue
            fits[i], errors[i] = _fit_one(current_model, data, vary, current)
            if errors[i] is not None and strict:
                raise ValueError(errors[i])
            if fits[i] is not None:
                current_model, current = _warm_settings(model, settings, fits[i])
    else:
        settings["threads"] = 1 if threads is None else threads
        usable = [i for i, data in enumerate(read) if data is not None]
        tasks = [(model, [read[i] for i in usable[at:at + chunk]], vary, settings)
                 for at in range(0, len(usable), chunk)]
        if map is None:
            workers = len(_os.sched_getaffinity(0)) if hasattr(_os, "sched_getaffinity") else _os.cpu_count()
            # Fits at once times each fit's threads stay within what one fit may take.
            workers = min(workers or 1, _tessan._tessan._thread_limit() // settings["threads"])
            with _ThreadPoolExecutor(max_workers=max(1, min(workers, len(tasks) or 1))) as pool:
                outcomes = list(pool.map(_fit_chunk, tasks))
        else:
            outcomes = [o.result() if hasattr(o, "result") else o for o in map(_fit_chunk, tasks)]
        for task, outcome in enumerate(outcomes):
            for k, (fit, error) in enumerate(outcome):
                i = usable[task * chunk + k]
                fits[i], errors[i] = fit, error
                if error is not None and strict:
                    raise ValueError(error)
    return SeriesResult(fits, errors, series_values, start)
