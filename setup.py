"""Builds the Python package tessan with the project's own CMake build.

The extension, the pure-Python files and the copy of the plug-in module that the package
loads come from the CMake install step's "python" component, installed into the wheel's
root: a wheel holds what `cmake --install` puts in site-packages, and nothing is listed
twice. Offline builds use the interpreter's own setuptools and wheel:
`pip install --no-build-isolation .` or `python3 -m build --wheel --no-isolation`.
"""

import re
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = Path(__file__).resolve().parent


def project_version():
    """The version the CMake project declares, so that both say the same."""
    text = (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    return re.search(r"project\(Tessan VERSION ([0-9.]+)", text).group(1)


class CMakeExtension(Extension):
    """An extension whose sources CMake knows."""

    def __init__(self, name):
        super().__init__(name, sources=[])


class CMakeBuild(build_ext):
    """Configures, builds and installs the module for the interpreter running the build.
    The CMake build folder stays under build-python/, so a second build only relinks
    what changed."""

    def build_extension(self, ext):
        build_dir = Path(self.build_temp).resolve() / "cmake"
        extension = Path(self.get_ext_fullpath(ext.name)).resolve()
        package_root = extension.parent.parent  # the folder that holds tessan/
        configure = ["cmake", "-S", str(ROOT), "-B", str(build_dir),
                     f"-DPython3_EXECUTABLE={sys.executable}",
                     "-DTESSAN_BUILD_TESTS=OFF", "-DTESSAN_BUILD_BENCHMARKS=OFF",
                     "-DTESSAN_INSTALL_PYTHONDIR=."]
        if shutil.which("ninja") and not (build_dir / "CMakeCache.txt").exists():
            configure += ["-G", "Ninja"]
        build = ["cmake", "--build", str(build_dir), "--target", "_tessan"]
        if self.parallel:
            build += ["--parallel", str(self.parallel)]
        install = ["cmake", "--install", str(build_dir), "--component", "python",
                   "--prefix", str(package_root), "--strip"]
        for command in (configure, build, install):
            subprocess.run(command, check=True)
        if not extension.exists():
            sys.exit(f"setup.py: the CMake build made no {extension.name}")


setup(
    version=project_version(),
    packages=["tessan"],
    package_dir={"": "python"},
    package_data={"tessan": ["_tessan.pyi", "py.typed"]},
    ext_modules=[CMakeExtension("tessan._tessan")],
    cmdclass={"build_ext": CMakeBuild},
    # build/ is the CMake build folder of the README's commands.
    options={"build": {"build_base": "build-python"}},
    zip_safe=False,
)
