# Types of the compiled part of tessan, for type checkers and editors; the docstrings
# are in the module itself (help(tessan.reflectivity)).
from typing import Mapping, Optional, Sequence, Tuple, Union

import numpy as np
import numpy.typing as npt

class PluginError(RuntimeError):
    code: int
    message: str

def reflectivity(coefs: npt.ArrayLike, q: npt.ArrayLike,
                 dq: Union[npt.ArrayLike, float, None] = None, *, function: str = "TessanAll",
                 resolution: str = "fwhm", q_offset: float = 0.0,
                 dq_percent: Optional[float] = None,
                 globals: Optional[Mapping[str, float]] = None) -> np.ndarray: ...
def sld_profile(coefs: npt.ArrayLike, *, function: str = "TessanAll", points: int = 400,
                globals: Optional[Mapping[str, float]] = None,
                magnetic: bool = False) -> Tuple[np.ndarray, ...]: ...
def layout(function: str, layers: int = 1, block: int = 0, *,
           angle_scan: bool = False) -> list[Tuple[str, str]]: ...
def _load(path: str) -> None: ...
def _unload() -> None: ...
def _functions() -> list[Tuple[str, int, list[Tuple[str, str]], bool, Optional[str]]]: ...
def _read_data(path: str, resolution: Optional[str] = None, columns: str = "",
               wavelength: Optional[float] = None, energy: Optional[float] = None,
               wavelengths: str = "", probe: str = "") -> Tuple[
    np.ndarray, np.ndarray, Optional[np.ndarray], Optional[np.ndarray], str,
    Optional[np.ndarray], Optional[np.ndarray], list]: ...
def _read_model(path: str) -> Tuple[np.ndarray, dict]: ...
def _fit(model: npt.ArrayLike, q: np.ndarray, r: np.ndarray, dr: Optional[np.ndarray],
         dq_column: Optional[np.ndarray], source: str,
         spin_down: Optional[Tuple[np.ndarray, np.ndarray, Optional[np.ndarray],
                                   Optional[np.ndarray], str]],
         vary: Mapping[str, Sequence[float]], function: str, method: str, q_offset: float,
         dq: Optional[float], dq_percent: Optional[float], resolution: str,
         q_min: Optional[float], q_max: Optional[float], unweighted: bool, seed: Optional[int],
         population: Optional[int], max_evaluations: Optional[int], threads: Optional[int],
         walkers: Optional[int], steps: Optional[int], burn: Optional[int],
         thin: Optional[int], globals: Optional[Mapping[str, float]],
         prior: Mapping[str, Sequence[float]], uncertainty: str,
         theta: Optional[np.ndarray], dtheta_column: Optional[np.ndarray],
         wavelengths: Sequence[Tuple[float, float]], footprint: str,
         beam_width: Optional[float], sample_length: Optional[float],
         theta_offset: Optional[float], dtheta: Optional[float],
         dlambda_over_lambda: Optional[float], objective: str,
         initial: Mapping[str, float]) -> dict: ...
def _check_series_values(values: int, curves: int) -> None: ...
def _check_series_curves(curves: int) -> None: ...
def _check_fit_settings(q_offset: float, dq: Optional[float], dq_percent: Optional[float], resolution: str,
                        q_min: Optional[float], q_max: Optional[float], method: str, uncertainty: str,
                        seed: Optional[int], population: Optional[int], max_evaluations: Optional[int],
                        threads: Optional[int], walkers: Optional[int], steps: Optional[int],
                        burn: Optional[int], thin: Optional[int], globals: Optional[Mapping[str, float]],
                        objective: str) -> None: ...
def _thread_limit() -> int: ...
def _joint_with_separate_fits(shared: str, separate: str) -> str: ...
def _joint_by_other_method(shared: str, method: str) -> str: ...
def _fit_joint_series(model: npt.ArrayLike, curves: list, vary: Mapping[str, Sequence[float]],
                      shared: Sequence[str], function: str, q_offset: float,
                      dq: Optional[float], dq_percent: Optional[float], resolution: str,
                      q_min: Optional[float], q_max: Optional[float], unweighted: bool,
                      max_evaluations: Optional[int], threads: Optional[int],
                      globals: Optional[Mapping[str, float]],
                      prior: Mapping[str, Sequence[float]]) -> Tuple[dict, list]: ...
def _fit_problem(path: str, method: str, seed: Optional[int], population: Optional[int],
                 max_evaluations: Optional[int], threads: Optional[int],
                 walkers: Optional[int], steps: Optional[int], burn: Optional[int],
                 thin: Optional[int], globals: Optional[Mapping[str, float]],
                 prior: Mapping[str, Sequence[float]], uncertainty: str) -> dict: ...
class _CompiledSample:
    function: str
    coefficients: np.ndarray
    globals: dict
    parameters: list[dict]
    warnings: list[str]
    def host_value(self, name: str) -> Optional[float]: ...
def _compile_sample_text(text: str, source: str, probe: str, energy: Optional[float],
                         wavelength: Optional[float], absorption: bool) -> _CompiledSample: ...
def _compile_sample_file(path: str, probe: str, energy: Optional[float],
                         wavelength: Optional[float], absorption: bool) -> _CompiledSample: ...
