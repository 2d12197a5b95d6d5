"""pip's way into the CMake build of the Python module vornix: the module is
the target of -DVORNIX_PYTHON=ON, built for the Python that runs this (see
pyproject.toml and docs/manual.md, The Python module)."""
import os
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext


class CMakeModule(Extension):
    def __init__(self, name):
        super().__init__(name, sources=[])


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        root = os.path.dirname(os.path.abspath(__file__))
        build = os.path.join(os.path.abspath(self.build_temp), "cmake")
        jobs = os.environ.get("VORNIX_JOBS", str(min(os.cpu_count() or 2, 6)))
        subprocess.check_call(["cmake", "-S", root, "-B", build, "-DCMAKE_BUILD_TYPE=Release", "-DVORNIX_PYTHON=ON",
                               "-DVORNIX_TESTS=OFF", "-DPython_EXECUTABLE=" + sys.executable])
        subprocess.check_call(["cmake", "--build", build, "--target", "vornix", "-j", jobs])
        target = self.get_ext_fullpath(ext.name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(os.path.join(build, "python", os.path.basename(target)), target)


# No Python packages: the module is the extension alone.
setup(ext_modules=[CMakeModule("vornix")], cmdclass={"build_ext": CMakeBuild}, packages=[], py_modules=[])
