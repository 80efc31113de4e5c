"""Shared fixtures: the tessan-host program and the plug-in copy the package loads."""

import os
import subprocess

import numpy as np
import pytest

import tessan

PACKAGE_DIR = os.path.dirname(tessan.__file__)
PLUGIN = os.path.join(PACKAGE_DIR, "_plugin", "tessan.so")


def _host_program():
    # ctest names it; otherwise the build tree's layout: build/python/tessan, build/cli.
    return os.environ.get("TESSAN_HOST_PROGRAM") or os.path.join(
        PACKAGE_DIR, os.pardir, os.pardir, "cli", "tessan-host")


@pytest.fixture(scope="session")
def host_program():
    path = _host_program()
    if not os.access(path, os.X_OK):
        pytest.fail(f"tessan-host not found at {path}; set TESSAN_HOST_PROGRAM")
    return path


def write_numbers(path, values):
    """A wave file that reads back the same doubles (repr is the shortest exact text)."""
    with open(path, "w") as f:
        f.write("\n".join(repr(float(v)) for v in np.ravel(values)) + "\n")
    return str(path)


def run_host(program, *args):
    """Runs tessan-host and returns its standard output, failing the test on an error."""
    done = subprocess.run([program, *args], capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    return done.stdout


# Films in the three layouts, as the tests of the C++ side build them.
def real_film(layers, background=2e-7):
    c = [layers, 1.0, 2.07, 6.36, background, 3.0]
    for k in range(1, layers + 1):
        c += [25.0 + 7.0 * k, 1.47 if k % 2 else 3.47, 5.0 if k % 3 else 0.0, 2.0 + 0.5 * k]
    return np.array(c)


def absorbing_film(layers, background=2e-7):
    c = [layers, 1.0, 0.0, 0.0, 2.07, 1e-8, background, 3.0]
    for k in range(1, layers + 1):
        c += [30.0 + 5.0 * k, 4.5 if k % 2 else 9.4, 2e-7 * k, 2.5 + 0.3 * k]
    return np.array(c)


def magnetic_film(layers):
    c = [layers, 1.0, 0.0, 0.0, 2.07, 0.0, 1e-7, 3.0]
    for k in range(1, layers + 1):
        c += [40.0 + 3.0 * k, 8.0 if k % 2 else 3.0, 2.0 if k % 2 else 0.0, 3.0]
    return np.array(c)
