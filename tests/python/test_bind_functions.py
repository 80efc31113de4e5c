"""tessan.functions, tessan.layout and tessan.reflectivity against tessan-host call."""

import importlib
import subprocess
import threading
import time
import tracemalloc

import numpy as np
import pytest

import tessan
from conftest import PLUGIN, absorbing_film, magnetic_film, real_film, run_host, write_numbers

Q = np.linspace(0.005, 0.3, 60)
# A film with a two-layer block after layer 1, repeated three times.
BLOCK_FILM = np.concatenate([real_film(2), [45.0, 5.2, 0.0, 3.0, 20.0, 1.1, 10.0, 4.0]])
BLOCK_GLOBALS = {"Vmullayers": 2, "Vappendlayer": 1, "Vmulrep": 3}

FWHM_PER_SIGMA = 2.3548200450309493
OFFSET = 1.5e-3


def smeared(q, fwhm):
    return np.concatenate([q, fwhm])


# (label, function, coefs, q, keyword arguments, globals, the Q wave tessan-host gets):
# every function, smeared and not, the host-side parameters, a block, and one call
# large enough to be spread over the worker threads.
CASES = [
    ("real", "TessanAll", real_film(3), Q, {}, {}, Q),
    ("real smeared", "TessanAll", real_film(3), Q, dict(dq=0.04 * Q), {"V_gausspoints": 9},
     smeared(Q, 0.04 * Q)),
    ("sigma column", "TessanAll", real_film(2), Q, dict(dq=0.02 * Q, resolution="sigma"), {},
     smeared(Q, 0.02 * Q * FWHM_PER_SIGMA)),
    ("constant sigma", "TessanAll", real_film(2), Q, dict(dq=0.002, resolution="sigma"), {},
     smeared(Q, np.full(len(Q), 0.002 * FWHM_PER_SIGMA))),
    ("real block", "TessanAll", BLOCK_FILM, Q, {}, BLOCK_GLOBALS, Q),
    ("real threads", "TessanAll", real_film(10), np.linspace(0.005, 0.3, 700), {}, {},
     np.linspace(0.005, 0.3, 700)),
    ("absorbing", "Tessan_imagAll", absorbing_film(3), Q, {}, {}, Q),
    ("absorbing percent offset", "Tessan_imagAll", absorbing_film(2), Q,
     dict(dq_percent=4, q_offset=OFFSET), {}, smeared(Q + OFFSET, 4 / 100 * (Q + OFFSET))),
    ("parratt", "parrattReflectance", real_film(3), Q, {}, {}, Q),
    ("parratt offset", "parrattReflectance", real_film(3), Q, dict(q_offset=-OFFSET), {},
     Q - OFFSET),
    ("magnetic", "Tessan_bmagAll", magnetic_film(3), Q, {}, {}, Q),
    ("point", "Tessan", real_film(2), Q[::15], {}, {}, Q[::15]),
    ("point absorbing offset", "Tessan_imag", absorbing_film(2), Q[::15],
     dict(q_offset=OFFSET), {}, Q[::15] + OFFSET),
]


def host_call(program, tmp_path, function, coefs, x, points, globals_):
    """The call through tessan-host call with Q wave x, as doubles."""
    sets = [arg for name, value in globals_.items() for arg in ("--set", f"{name}={value!r}")]
    coef_file = write_numbers(tmp_path / "coef.txt", coefs)
    common = [function, "--coef", coef_file, "--plugin", PLUGIN, *sets]
    if function in ("Tessan", "Tessan_imag"):
        return np.array([float(run_host(program, "call", *common, "--q", repr(float(q))))
                         for q in x])
    extra = ["--y-complex"] if function == "Tessan_bmagAll" else []
    out = run_host(program, "call", *common, "--x", write_numbers(tmp_path / "x.txt", x),
                   "--points", str(points), *extra)
    rows = np.array([[float(v) for v in line.split()] for line in out.splitlines()])
    return rows if function == "Tessan_bmagAll" else rows[:, 0]


@pytest.mark.parametrize("label,function,coefs,q,kwargs,globals_,x", CASES,
                         ids=[c[0] for c in CASES])
def test_bit_identical_to_tessan_host_call(host_program, tmp_path, label, function, coefs, q,
                                           kwargs, globals_, x):
    ours = tessan.reflectivity(coefs, q, function=function, globals=globals_, **kwargs)
    theirs = host_call(host_program, tmp_path, function, coefs, x, len(q), globals_)
    assert ours.shape == theirs.shape
    assert ours.tobytes() == theirs.tobytes()


def test_functions_are_the_declared_table():
    declared = tessan.functions()
    assert [f.name for f in declared] == ["Tessan", "Tessan_imag", "TessanAll", "Tessan_imagAll",
                                          "parrattReflectance", "Tessan_bmagAll"]
    assert [f.index for f in declared] == list(range(6))
    assert all(f.thread_safe for f in declared)
    by_name = {f.name: f for f in declared}
    assert by_name["Tessan"].point and not by_name["TessanAll"].point
    assert by_name["TessanAll"].parameters == (("coefWave", "wave"), ("yWave", "wave"),
                                               ("xWave", "wave"))
    assert by_name["Tessan_imagAll"].layout == "absorbing"
    assert by_name["Tessan_bmagAll"].layout == "magnetic"


def test_layout_names_and_units():
    entries = tessan.layout("Tessan_imagAll", layers=2, block=1)
    names = [name for name, _ in entries]
    assert names[:8] == ["layerCount", "scale", "sldFronting", "isldFronting", "sldBacking",
                         "isldBacking", "background", "roughnessBacking"]
    assert names[8:16] == ["thickness1", "sld1", "isld1", "roughness1",
                           "thickness2", "sld2", "isld2", "roughness2"]
    assert names[16:20] == ["blockThickness1", "blockSld1", "blockIsld1", "blockRoughness1"]
    units = dict(entries)
    assert (units["scale"], units["thickness1"], units["sld2"], units["isld1"]) == \
        ("", "Å", "1e-6 Å⁻²", "Å⁻²")
    assert dict(tessan.layout("TessanAll"))["solvent1"] == "%"
    assert [n for n, _ in tessan.layout("Tessan_bmagAll", layers=0)][3] == "msldFronting"


@pytest.mark.parametrize("function,layers,block", [("TessanAll", 2, 1), ("Tessan_imagAll", 1, 0),
                                                   ("Tessan_bmagAll", 3, 2)])
def test_layout_is_the_one_tessan_host_functions_lists(host_program, function, layers, block):
    listed = run_host(host_program, "functions", "--layout", function, "--layers", str(layers),
                      "--block", str(block), "--plugin", PLUGIN).splitlines()
    rows = [line for line in listed if line[:1].isdigit()]  # "index  name  unit ..."
    host_start = next(i for i, line in enumerate(listed) if line.startswith("host side"))
    host_rows = [line for line in listed[host_start + 1:]
                 if line.strip() and not line.startswith("host side")]
    ours = tessan.layout(function, layers=layers, block=block, angle_scan=True)
    names = [row.split()[1] for row in rows] + [row.split()[0] for row in host_rows]
    assert [name for name, _ in ours] == names
    for (name, unit), row in zip(ours, rows + host_rows):
        assert unit in row


def test_inputs_in_any_numeric_form_give_the_same_result():
    film = real_film(2)
    expected = tessan.reflectivity(film, Q).tobytes()
    q_strided = np.repeat(Q, 2)[::2]
    readonly = np.frombuffer(Q.tobytes())  # the plug-in only reads its inputs
    assert not q_strided.flags.c_contiguous and not readonly.flags.writeable
    for coefs, q in [(film.tolist(), Q.tolist()), (film, q_strided), (film, readonly),
                     (film.astype(">f8"), Q), (film, Q.astype(np.longdouble))]:
        assert tessan.reflectivity(coefs, q).tobytes() == expected
    assert tessan.reflectivity([0, 1, 0, 2, 0, 0], np.array([1, 2])).dtype == np.float64
    assert tessan.reflectivity(film, np.array([])).shape == (0,)
    # The caller's arrays are never written, not even by a smeared call.
    q_copy, film_copy = Q.copy(), film.copy()
    tessan.reflectivity(film, Q, 0.05 * Q)
    assert Q.tobytes() == q_copy.tobytes() and film.tobytes() == film_copy.tobytes()


@pytest.mark.parametrize("call,message", [
    (lambda: tessan.reflectivity(real_film(1), Q, function="Nope"), "function: unknown function"),
    (lambda: tessan.reflectivity(real_film(1).reshape(2, 5), Q), "coefs must be one-dimensional"),
    (lambda: tessan.reflectivity(real_film(1), 0.1), r"q must be one-dimensional, not of shape \(\)"),
    (lambda: tessan.reflectivity(real_film(1), Q + 0j), "q must hold real numbers"),
    (lambda: tessan.reflectivity(real_film(1), ["a", "b"]), "q must hold real numbers"),
    (lambda: tessan.reflectivity(real_film(1), [[0.1], [0.1, 0.2]]), "q must be an array"),
    (lambda: tessan.reflectivity(real_film(1), Q > 0.1), "q must hold real numbers"),
    (lambda: tessan.reflectivity(real_film(1), Q, Q[:-1]), "dq has 59 values; q has 60"),
    (lambda: tessan.reflectivity(real_film(1), Q, Q, function="Tessan"), "dq: Tessan does not smear"),
    (lambda: tessan.reflectivity(real_film(1), Q, 0.01, function="parrattReflectance"),
     "dq: parrattReflectance does not smear"),
    (lambda: tessan.reflectivity(magnetic_film(1), Q, dq_percent=3, function="Tessan_bmagAll"),
     "dq_percent: Tessan_bmagAll does not smear"),
    (lambda: tessan.reflectivity(real_film(1), Q, 0.01, dq_percent=3), "give either dq or dq_percent, not both"),
    (lambda: tessan.reflectivity(real_film(1), Q, 1j), "dq must be a real number"),
    (lambda: tessan.reflectivity(real_film(1), Q, dq_percent=[3]), "dq_percent must be a number"),
    (lambda: tessan.reflectivity(real_film(1), Q, 0.01, resolution="hwhm"),
     "resolution is fwhm or sigma"),
    (lambda: tessan.reflectivity(real_film(1), Q, globals=[("Vmulrep", 2)]), "globals must be"),
    (lambda: tessan.reflectivity(real_film(1), Q, globals={"Vmulrep": "2"}),
     r"globals\['Vmulrep'\] must be a number"),
    (lambda: tessan.reflectivity(real_film(1), Q, globals={"Vmulrep": True}),
     r"globals\['Vmulrep'\] must be a number"),
    (lambda: tessan.reflectivity(real_film(1), Q, globals={3: 2}), "globals: names must be str"),
    (lambda: tessan.reflectivity(real_film(1), Q, globals={"Vmulrepp": 2}),
     "globals Vmulrepp: the plug-in reads no global 'Vmulrepp'"),
    (lambda: tessan.reflectivity(real_film(2), Q, Q, globals={"V_gausspoints": -1}),
     "globals V_gausspoints: the smearing needs at least 1 point per Q"),
    (lambda: tessan.reflectivity(real_film(2), Q, Q, globals={"V_gausspoints": 1e9}),
     "globals V_gausspoints=1e[+]09: at most 1024 points per Q"),
    (lambda: tessan.reflectivity(real_film(1), Q, -0.01), "dq must be a finite width of 0 or more, not -0.01"),
    (lambda: tessan.reflectivity(real_film(1), Q, np.nan), "dq must be a finite width of 0 or more, not nan"),
    (lambda: tessan.reflectivity(real_film(1), Q, np.where(Q > 0.1, -Q, Q)),
     r"dq\[20\] must be a finite width of 0 or more, not -0.105"),
    (lambda: tessan.reflectivity(real_film(1), Q, dq_percent=-5),
     "dq_percent must be a finite width of 0 or more, not -5"),
    (lambda: tessan.reflectivity(real_film(1), Q, q_offset=np.nan), "q_offset must be a finite number, not nan"),
    (lambda: tessan.layout("Nope"), "no coefficient layout is known for 'Nope'"),
    (lambda: tessan.layout("TessanAll", layers=-1), "layers must be a whole number from 0 to 10000, not -1"),
    (lambda: tessan.layout("TessanAll", block=-2), "block must be a whole number from 0 to 10000, not -2"),
    (lambda: tessan.layout("TessanAll", layers=10**9), "layers must be .*, not 1000000000$"),
])
def test_wrong_arguments_raise_value_error_naming_them(call, message):
    with pytest.raises(ValueError, match=message):
        call()


@pytest.mark.parametrize("kwargs,code,text", [
    (dict(coefs=real_film(2)[:-1], q=Q), 10004, "does not fit its layer count"),
    (dict(coefs=BLOCK_FILM, q=Q, globals={"Vmullayers": 1}), 10004, "does not fit"),
    (dict(coefs=real_film(2)[:5], q=Q, function="Tessan"), 10004,
     "does not fit"),
])
def test_result_codes_raise_plugin_error(kwargs, code, text):
    with pytest.raises(tessan.PluginError) as raised:
        tessan.reflectivity(**kwargs)
    assert isinstance(raised.value, RuntimeError)
    assert raised.value.code == code
    assert text in raised.value.message
    assert str(raised.value).startswith(f"{kwargs.get('function', 'TessanAll')}: code {code}: ")


# The command line's refusal of the same setting, and Python's name for it.
@pytest.mark.parametrize("args,kwargs,name,option", [
    (["--dq=-0.001"], dict(dq=-0.001), "dq", "--dq"),
    (["--dq-percent=-5"], dict(dq_percent=-5), "dq_percent", "--dq-percent"),
    (["--q-offset", "nan"], dict(q_offset=np.nan), "q_offset", "--q-offset"),
    (["--set", "V_gausspoints=1e9"], dict(globals={"V_gausspoints": 1e9}), "globals", "--set"),
    (["--set", "V_gausspoints=-3"], dict(globals={"V_gausspoints": -3}), "globals", "--set"),
    (["--set", "Vfoo=1"], dict(globals={"Vfoo": 1}), "globals", "--set"),
], ids=["negative dq", "negative dq-percent", "nan q-offset", "huge V_gausspoints",
        "negative V_gausspoints", "unknown global"])
def test_refusals_read_as_the_command_lines(host_program, args, kwargs, name, option):
    refused = subprocess.run([host_program, "reflect", "--plugin", PLUGIN, *args],
                             capture_output=True, text=True)
    assert refused.returncode == 2
    with pytest.raises(ValueError) as raised:
        tessan.reflectivity(real_film(1), Q, **kwargs)
    message = str(raised.value)
    assert message.startswith(name + " ")
    assert option + message[len(name):] in refused.stderr


def test_concurrent_calls_with_their_own_globals_agree_with_single_calls():
    # Each thread repeats the block a different number of times: a call that saw
    # another thread's globals would give another curve (or refuse the length).
    q = np.linspace(0.005, 0.3, 400)
    jobs = [dict(coefs=BLOCK_FILM, q=q, globals={**BLOCK_GLOBALS, "Vmulrep": repeats},
                 dq=0.03 * q if repeats % 2 else None) for repeats in range(1, 9)]
    jobs.append(dict(coefs=real_film(2), q=q))  # no globals at all
    expected = [tessan.reflectivity(**job).tobytes() for job in jobs]
    assert len(set(expected)) == len(jobs)
    failures = []

    def work(i):
        for _ in range(25):
            if tessan.reflectivity(**jobs[i]).tobytes() != expected[i]:
                failures.append(i)

    threads = [threading.Thread(target=work, args=(i,)) for i in range(len(jobs))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert failures == []


def test_other_threads_run_python_while_the_plugin_computes():
    # A long call of the point function on one thread; if it held the GIL, no Python
    # code could run anywhere else until it returned.
    q = np.linspace(0.005, 0.3, 300_000)
    window, ticks = [], []

    def compute():
        window.append(time.perf_counter())
        tessan.reflectivity(real_film(10), q, function="Tessan")
        window.append(time.perf_counter())

    worker = threading.Thread(target=compute)
    worker.start()
    while worker.is_alive():
        ticks.append(time.perf_counter())
    worker.join()
    start, end = window
    inside = [start] + [t for t in ticks if start < t < end] + [end]
    # Holding the GIL would leave one gap as long as the call.
    assert max(b - a for a, b in zip(inside, inside[1:])) < 0.5 * (end - start)


def test_the_package_can_be_imported_again():
    expected = tessan.reflectivity(real_film(1), Q).tobytes()
    importlib.reload(tessan)
    assert tessan.reflectivity(real_film(1), Q).tobytes() == expected


def test_contiguous_float64_is_used_in_place_and_anything_else_copied_once():
    # numpy reports its allocations to tracemalloc: the output array is the only one
    # for a contiguous float64 Q, one copy more for anything else.
    q = np.linspace(0.01, 0.3, 200_000)
    output = q.nbytes
    bare = [0, 1, 0, 2, 0, 0]

    def peak(values):
        tracemalloc.start()
        try:
            tessan.reflectivity(bare, values)
            return tracemalloc.get_traced_memory()[1]
        finally:
            tracemalloc.stop()

    assert peak(q) < 1.1 * output
    for other in (np.repeat(q, 2)[::2], q.astype(np.float32), q.astype(">f8")):
        assert 1.9 * output < peak(other) < 2.1 * output
