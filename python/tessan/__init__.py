"""Specular reflectivity of thin-film stacks for neutrons and X-rays.

tessan calls the functions of the Tessan plug-in through the same stand-in host as the
``tessan-host`` command line, so both give the same numbers to the last bit.

    >>> import numpy as np, tessan
    >>> film = [1, 1, 2.07, 6.36, 1e-7, 3,  120, 1.41, 10, 4]
    >>> r = tessan.reflectivity(film, np.linspace(0.005, 0.3, 200))

functions()      the plug-in's functions
layout(name)     the names and units of a function's coefficients
reflectivity()   a function evaluated at every Q
PluginError      a nonzero result code of the plug-in

Units: Q in Å⁻¹; thicknesses and roughnesses in Å; SLDs in 1e-6 Å⁻².
"""

import atexit as _atexit
import os as _os
from typing import NamedTuple as _NamedTuple, Optional as _Optional, Tuple as _Tuple

from . import _tessan
from ._tessan import PluginError, layout, reflectivity

__all__ = ["Function", "PluginError", "functions", "layout", "reflectivity"]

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
