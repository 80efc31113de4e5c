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
fit()            a model fitted to measured data: Levenberg-Marquardt or differential evolution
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

__all__ = ["Data", "FitResult", "Function", "PluginError", "fit", "functions", "layout",
           "read_data", "reflectivity", "Sample", "SampleCall", "SampleParameter", "Sld", "sld",
           "sld_profile"]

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

    def __init__(self, q, r, dr=None, dq=None, *, format: str = "arrays"):
        self.q = _column(q, "q")
        self.r = _column(r, "r", len(self.q))
        self.dr = None if dr is None else _column(dr, "dr", len(self.q))
        self.dq = None if dq is None else _column(dq, "dq", len(self.q))
        self.format = format  # where it came from: "plain columns", "orso", "igor text"

    def __len__(self) -> int:
        return len(self.q)

    def __repr__(self) -> str:
        columns = " ".join(name for name in ("q", "r", "dr", "dq") if getattr(self, name) is not None)
        return f"<tessan.Data {len(self)} points: {columns} ({self.format})>"


def _column(values, name: str, length: _Optional[int] = None) -> _np.ndarray:
    column = _np.asarray(values, dtype=float)
    if column.ndim != 1:
        raise ValueError(f"{name} must be one-dimensional, not of shape {column.shape}")
    if length is not None and len(column) != length:
        raise ValueError(f"{name} has {len(column)} values; q has {length}")
    return column


def read_data(path, *, resolution: _Optional[str] = None) -> Data:
    """Measured data from a file, read as ``tessan-host reflect --data`` reads it.

    Formats, from the extension or the first line:
      plain columns  Q R [dR [dQ]], white space or commas, '#' comments;
      ORSO (.ort)    columns from its '# columns:' header, Q in 1/angstrom or 1/nm,
                     the first data set only;
      Igor Text (.itx)  the first waves in order are Q R [dR [dQ]].

    Q comes back in Å⁻¹ and dQ as a full width at half maximum. resolution ("fwhm" or
    "sigma") says how the file's dQ column is meant; by default FWHM for plain columns
    and Igor Text, and for ORSO what its header says (sigma when it says nothing).

    Raises OSError when the file cannot be read, ValueError (naming the file and line)
    when it cannot be parsed.
    """
    q, r, dr, dq, format_name = _tessan._read_data(_os.fspath(path), resolution)
    return Data(q, r, dr, dq, format=format_name)


class FitResult:
    """What tessan.fit found: the same numbers as ``tessan-host fit --report``.

    values          every parameter by name (the layout's and the host's qOffset, dQ,
                    dQPercent; NaN for a resolution that is not used)
    sigma           1σ of every parameter by name: None when held or at a bound
    varied_names    the varied parameters, the order of covariance and correlation
    covariance      (JᵀWJ)⁻¹ of the varied parameters; NaN rows at a bound
    correlation     the covariance scaled to unit diagonal
    chi2_per_point  Σ((R − model)/dR)² / n over the points inside the Q window
    reduced_chi2    χ² / (n − p): near 1 when dR are true standard errors
    model_curve     the fitted model at every Q of the data
    coefficients    the fitted coefficient wave, ready for tessan.reflectivity
    stopped         "converged" or "evaluation limit"
    also: function, method, points, evaluations, seconds, threads, message, units,
    lower and upper (bounds by name, None when held), at_bound (by varied name).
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
        self.at_bound: _Dict[str, bool] = dict(zip(self.varied_names, report["at_bound"]))
        self.covariance: _np.ndarray = report["covariance"]
        self.correlation: _np.ndarray = report["correlation"]
        self.coefficients: _np.ndarray = report["coefficients"]
        self.model_curve: _np.ndarray = report["model_curve"]

    def __repr__(self) -> str:
        varied = ", ".join(f"{name}={self.values[name]:.6g}" for name in self.varied_names)
        return (f"<tessan.FitResult {self.method} {self.stopped}: {varied}; "
                f"chi2/point {self.chi2_per_point:.4g}>")


def fit(model, data, vary: _Optional[_Mapping[str, _Tuple[float, float]]] = None, *,
        function: str = "TessanAll", probe: _Optional[str] = None,
        energy: _Optional[float] = None, wavelength: _Optional[float] = None,
        absorption: bool = True,
        method: str = "lm", q_offset: _Optional[float] = None, dq: _Optional[float] = None,
        dq_percent: _Optional[float] = None, resolution: _Optional[str] = None,
        q_min: _Optional[float] = None, q_max: _Optional[float] = None,
        unweighted: bool = False, seed: _Optional[int] = None,
        population: _Optional[int] = None, max_evaluations: _Optional[int] = None,
        threads: _Optional[int] = None,
        globals: _Optional[_Mapping[str, float]] = None) -> FitResult:
    """Fits a model to measured data with the fitting library of ``tessan-host fit``.

    model: a tessan.Sample (its parameters are fitted, those with a vary range in the
      file and those in `vary`; probe, energy, wavelength and absorption say how it
      is seen, as in Sample.coefficients; it chooses the function), or
      the starting coefficient wave (an array in the layout of `function`, see
      tessan.layout), or the path of a model file as tessan-host reads it (numbers,
      '#' comments, the host's settings in '# host qOffset = ...' comments, which are
      the starts of q_offset, dq, dq_percent and resolution not given here).
    data: a tessan.Data, or the path of a data file (read as tessan.read_data reads
      it, with `resolution` when given; its dQ column, if any, smears the model unless
      dq or dq_percent is given).
    vary: {name: (lower, upper)} for the parameters to vary between finite bounds,
      e.g. {"thickness1": (300, 700), "roughness1": (1, 10), "qOffset": (-1e-3, 1e-3)};
      every other parameter is held at its start. Names are those of
      tessan.layout(function) (layerCount excepted).
    function: "TessanAll" (real SLDs) or "Tessan_imagAll" (absorbing).
    method: "lm" (Levenberg-Marquardt with bounds) or "de" (differential evolution
      over the bounds, then Levenberg-Marquardt; `seed` makes it repeatable, with the
      same result on any number of threads; `population` members, default 15 per
      varied parameter).
    q_offset, dq, dq_percent, resolution: the host-side parameters qOffset (Å⁻¹,
      added to every Q; default 0), dQ (a constant resolution, Å⁻¹) and dQPercent (a
      resolution of dQPercent % of Q) with their starts; resolution says whether dq,
      dq_percent and a data file's dQ column are a FWHM ("fwhm", the default for dq
      and dq_percent) or a standard deviation ("sigma").
    q_min, q_max: only points with q_min <= Q <= q_max (measured Q) enter χ².
    unweighted: every dR taken as 1 (for data without uncertainties).
    max_evaluations: a limit on model evaluations; the result then says
      stopped == "evaluation limit".
    threads: how many threads evaluate the model at once (default: one per
      processor); the result does not depend on it.
    globals: the host's globals for the fit, such as {"Vmullayers": 2, ...} or
      {"V_gausspoints": 31}. A fit with globals runs alone: other calls wait for it.

    The uncertainties assume that dR are true standard errors: compare reduced_chi2
    with 1. Runs without the GIL, on every processor; Ctrl-C stops it with
    KeyboardInterrupt.

    Raises ValueError for a problem that cannot be fitted (an unknown name, bounds
    that are not finite or not increasing, a start outside its bounds, nothing
    varied, too few points, dq for a function that does not smear, a start where the
    model is not finite, ...), tessan.PluginError for a result code of the plug-in.
    """
    data_resolution = resolution  # a data file's column follows only what is given here
    if isinstance(model, Sample):
        # Its parameters are fitted; the file's vary ranges, then `vary`, say which.
        model = model._compile(probe, energy, wavelength, absorption)
        function = model.function
        if model.globals:
            globals = {**model.globals, **(globals or {})}
        if q_offset is None:
            q_offset = model.host_value("qOffset")
        if dq is None and dq_percent is None:
            dq, dq_percent = model.host_value("dQ"), model.host_value("dQPercent")
    elif vary is None:
        raise ValueError("vary is needed for a coefficient wave: {name: (lower, upper)}")
    if isinstance(model, (str, bytes, _os.PathLike)):
        model, host = _tessan._read_model(_os.fspath(model))
        if q_offset is None:
            q_offset = host.get("qOffset")
        if dq is None and dq_percent is None:
            dq, dq_percent = host.get("dQ"), host.get("dQPercent")
        if resolution is None:
            resolution = host.get("resolution")
    if isinstance(data, (str, bytes, _os.PathLike)):
        source = _os.fspath(data)
        data = read_data(data, resolution=data_resolution)
    elif isinstance(data, Data):
        source = "data"
    else:
        raise ValueError("data must be a tessan.Data or the path of a data file")
    vary = {} if vary is None else vary
    if not isinstance(vary, _Mapping):
        raise ValueError("vary must be a dict of names and (lower, upper) bounds")
    report = _tessan._fit(model, data.q, data.r, data.dr, data.dq, source, dict(vary), function,
                          method, q_offset or 0.0, dq, dq_percent, resolution or "fwhm",
                          q_min, q_max, unweighted, seed, population, max_evaluations, threads, globals)
    return FitResult(report)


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

    def _compile(self, probe: _Optional[str] = None, energy: _Optional[float] = None,
                 wavelength: _Optional[float] = None, absorption: bool = True):
        key = (probe, energy, wavelength, absorption)
        if key not in self._compiled_for:
            if self._path is not None:
                compiled = _tessan._compile_sample_file(self._path, probe or "", energy,
                                                        wavelength, absorption)
            else:
                compiled = _tessan._compile_sample_text(self._text, "<string>", probe or "",
                                                        energy, wavelength, absorption)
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
