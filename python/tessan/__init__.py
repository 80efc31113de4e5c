"""Specular reflectivity of thin-film stacks for neutrons and X-rays.

tessan calls the functions of the Tessan plug-in through the same stand-in host as the
``tessan-host`` command line, so both give the same numbers to the last bit.

    >>> import numpy as np, tessan
    >>> film = [1, 1, 2.07, 6.36, 1e-7, 3,  120, 1.41, 10, 4]
    >>> r = tessan.reflectivity(film, np.linspace(0.005, 0.3, 200))

functions()      the plug-in's functions
layout(name)     the names and units of a function's coefficients
reflectivity()   a function evaluated at every Q
read_data(path)  measured data: plain columns, ORSO (.ort) or Igor Text (.itx)
PluginError      a nonzero result code of the plug-in

Units: Q in Å⁻¹; thicknesses and roughnesses in Å; SLDs in 1e-6 Å⁻².
"""

import atexit as _atexit
import os as _os
from typing import NamedTuple as _NamedTuple, Optional as _Optional, Tuple as _Tuple

import numpy as _np

from . import _tessan
from ._tessan import PluginError, layout, reflectivity

__all__ = ["Data", "Function", "PluginError", "functions", "layout", "read_data", "reflectivity"]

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
