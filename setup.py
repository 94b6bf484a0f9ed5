"""Builds the package exameval for pip: CMake builds the module's target alone,
in Release, for the interpreter that runs this script, and the wheel takes the
package as the build tree lays it out (python/exameval)."""

import os
import re
import shlex
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = Path(__file__).resolve().parent
# The package files beside the compiled core, as src/python/CMakeLists.txt copies them.
PACKAGE_FILES = ("__init__.py", "__init__.pyi", "_types.py", "itc.py", "itc.pyi", "py.typed")


def project_version():
    """The version CMake gives the project, from the same header lines."""
    text = (ROOT / "include" / "exameval" / "version.hpp").read_text()
    parts = [re.search(rf"#define EXAMEVAL_VERSION_{part} (\d+)", text).group(1)
             for part in ("MAJOR", "MINOR", "PATCH")]
    return ".".join(parts)


def cpu_count():
    try:
        return len(os.sched_getaffinity(0))
    except AttributeError:
        return os.cpu_count() or 1


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = Path(self.build_temp).resolve() / "cmake"
        configure = [
            "cmake", "-S", str(ROOT), "-B", str(build),
            "-DCMAKE_BUILD_TYPE=Release",
            f"-DEXAMEVAL_PYTHON_EXECUTABLE={sys.executable}",
            "-DEXAMEVAL_REQUIRE_PYTHON=ON",
            "-DEXAMEVAL_REQUIRE_REPORT=ON",
            "-DEXAMEVAL_TESTS=OFF",
            "-DEXAMEVAL_BENCH=OFF",
        ]
        # Further settings, as other CMake-driven packages take them.
        configure += shlex.split(os.environ.get("CMAKE_ARGS", ""))
        compile_ = ["cmake", "--build", str(build), "--target", "exameval_python"]
        if "CMAKE_BUILD_PARALLEL_LEVEL" not in os.environ:
            compile_ += ["-j", str(cpu_count())]
        try:
            subprocess.run(configure, check=True)
            subprocess.run(compile_, check=True)
        except FileNotFoundError:
            sys.exit("building exameval needs cmake and g++: run tools/install-deps")
        built = build / "python" / "exameval"
        core = Path(self.get_ext_fullpath(ext.name))
        target = core.parent
        target.mkdir(parents=True, exist_ok=True)
        cores = sorted(built.glob("_core*.so"))
        if len(cores) != 1:
            sys.exit(f"expected one compiled core in {built}, found {len(cores)}")
        shutil.copyfile(cores[0], core)
        for name in PACKAGE_FILES:
            shutil.copyfile(built / name, target / name)


# setuptools' metadata goes under build/, beside its other output, not into the tree.
(ROOT / "build").mkdir(exist_ok=True)

setup(
    version=project_version(),
    options={"egg_info": {"egg_base": "build"}},
    # No package of its own to discover: build_ext lays the whole package out.
    packages=[],
    py_modules=[],
    ext_modules=[Extension("exameval._core", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    zip_safe=False,
)
