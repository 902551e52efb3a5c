#!/usr/bin/env bash
# The package as Python users install it, with Debian's own python3 and no
# package index: python3 -m build --no-isolation writes the sdist and the
# wheel (the wheel built from the unpacked sdist, so the sdist is whole).
# Each is installed with pip into a fresh venv that sees Debian's packages,
# where the package reads the sample and the command objtable-py runs; the
# pytest suite runs against the wheel's installed package (the sdist's
# install builds the same sources the same way). The wheel's contents are
# checked against the python3-objtable Debian package. In a venv without
# Debian's packages (no numpy, no pandas) the wheel installs with nothing
# to build: reading and the command work, and each part that needs an
# extra says which.
#   bash scripts/python-package.sh [BUILD_DIR]   (default build-python, which
#   scripts/python.sh builds: its tool for the pytest suite, its .deb)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${1:-build-python}
python=/usr/bin/python3
bash scripts/install-deps.sh
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
sample=$root/examples/sample.qzf

# The tool the suite compares with (built already by scripts/python.sh:
# nothing to do), and the Debian package the wheel is held to, made again
# (a few seconds) so that it holds the sources as they are now.
cmake --preset python -B "$build" >/dev/null
cmake --build "$build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" >/dev/null
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/packages/python3-objtable_*_amd64.deb)

# The extension is compiled twice (the wheel's build, from the sdist, and
# pip's of the sdist), each in an unpacked sdist under $scratch: with paths
# taken relative to it, ccache (which the build uses where installed) gives
# the second the first's objects.
export TMPDIR=$scratch CCACHE_BASEDIR=$scratch CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

echo "-- python3 -m build --no-isolation"
dist=$build/dist
rm -rf "$dist" objtable.egg-info
"$python" -m build --no-isolation --outdir "$dist" >"$scratch/build.log" 2>&1 || { cat "$scratch/build.log"; exit 1; }
sdist=$(ls "$dist"/objtable-*.tar.gz)
wheel=$(ls "$dist"/objtable-*.whl)
ls -l "$sdist" "$wheel"

echo "-- the sdist: what its build needs, no tests, data or build trees"
tar -tzf "$sdist" | "$python" -c '
import sys
names = [name.split("/", 1)[1] for name in sys.stdin.read().split() if "/" in name]
for needed in ("pyproject.toml", "setup.py", "CMakeLists.txt", "CMakePresets.json", "LICENSE", "README.md",
               "include/objtable/objtable.h", "src/library/CMakeLists.txt", "python/CMakeLists.txt",
               "python/src/module.cpp", "python/objtable/__init__.py", "web/view/"):
    assert needed in names, f"the sdist lacks {needed}"
for name in names:
    assert not name.startswith(("tests/", "examples/", "fuzz/", "bench/", "scripts/", "build")), f"the sdist holds {name}"
    assert "__pycache__" not in name and not name.endswith((".qzf", ".png")), f"the sdist holds {name}"
print(len(names), "entries")
'

# pytest against the package installed in VENV (no PYTHONPATH; the root,
# pytest's folder, holds no package objtable), the tool from the build tree.
suite() {
  local venv=$1
  env -u PYTHONPATH OBJTABLE_BUILD="$root/$build" OBJTABLE_PYTHON="$venv/bin/python" \
    bash scripts/pytest.sh 1800 tests/python
}

# The installed package reads the sample, from the venv, and so does its
# command; both as the tool's table.
reads_sample() {
  local venv=$1
  (cd "$scratch" && "$venv/bin/python" - "$sample" "$venv" <<'EOF'
import sys, objtable
assert objtable.__file__.startswith(sys.argv[2]), objtable.__file__
table = objtable.read(sys.argv[1])
assert [row.type for row in table] == ["Lighthouse", "Frigate", "Watchtower", "Market"], list(table)
assert [len(entry) for entry in objtable.read_many([sys.argv[1]] * 3)] == [4, 4, 4]
print("  the installed package reads", len(table), "objects from the sample")
EOF
  )
  # The tool's table, with CR LF line ends (RFC 4180) and a last one.
  "$venv/bin/objtable-py" "$sample" | tr -d '\r' >"$scratch/sample.csv"
  { cat examples/sample.csv; printf '\n'; } | cmp - "$scratch/sample.csv"
  [ "$("$venv/bin/objtable-py" --version)" = "objtable $("$venv/bin/python" -c 'import objtable; print(objtable.__version__)')" ]
  echo "  objtable-py writes the sample's table"
}

# --no-cache-dir: pip keys the wheels it builds by the sdist's path, which
# is the same at every run.
echo "-- pip install of the sdist (built by pip) in a venv with Debian's packages"
"$python" -m venv --system-site-packages "$scratch/from-sdist"
"$scratch/from-sdist/bin/pip" install -q --no-cache-dir --no-build-isolation --no-index "$sdist"
reads_sample "$scratch/from-sdist"

echo "-- pip install of the wheel, with every extra (Debian's packages), in a venv of its own"
"$python" -m venv --system-site-packages "$scratch/from-wheel"
"$scratch/from-wheel/bin/pip" install -q --no-cache-dir --no-index "$wheel[all]"
reads_sample "$scratch/from-wheel"
suite "$scratch/from-wheel"

echo "-- the wheel's contents"
"$python" -m zipfile -l "$wheel"
dpkg-deb -x "$deb" "$scratch/deb"
"$scratch/from-wheel/bin/python" - "$wheel" "$scratch/deb/usr/lib/python3/dist-packages/objtable" "$scratch" <<'EOF'
import email.parser, pathlib, re, subprocess, sys, zipfile, objtable

wheel = zipfile.ZipFile(sys.argv[1])
deb = pathlib.Path(sys.argv[2])
version = objtable._objtable.version()
info = f"objtable-{version}.dist-info/"
names = set(wheel.namelist())
package = {name.removeprefix("objtable/") for name in names if name.startswith("objtable/")}
extension = [name for name in package if re.fullmatch(r"_objtable\.cpython-3\d+-x86_64-linux-gnu\.so", name)]
assert len(extension) == 1, sorted(package)
for needed in ("__init__.py", "__main__.py", "py.typed", "_objtable.pyi"):
    assert needed in package, f"the wheel lacks objtable/{needed}"
assert any(re.fullmatch(r"page/.+\.js", name) for name in package), "the wheel holds no page script"
assert any(re.fullmatch(r"page/.+\.css", name) for name in package), "the wheel holds no page style"
# The package's files are the Debian package's, page files included.
shipped = {str(path.relative_to(deb)) for path in deb.rglob("*") if path.is_file()}
assert package == shipped, (sorted(package ^ shipped))
for name in package - set(extension):
    assert wheel.read("objtable/" + name) == (deb / name).read_bytes(), name
assert names - {"objtable/" + name for name in package} == {
    info + name for name in ("LICENSE", "METADATA", "WHEEL", "entry_points.txt", "top_level.txt", "RECORD")
}, sorted(names)
assert wheel.read(info + "LICENSE") == pathlib.Path("LICENSE").read_bytes()

metadata = email.parser.BytesParser().parsebytes(wheel.read(info + "METADATA"))
assert metadata["Version"] == version, (metadata["Version"], version)
assert metadata["License"] == "MIT" and metadata["Requires-Python"] == ">=3.11", metadata
assert metadata["Description-Content-Type"] == "text/markdown"
assert sorted(metadata.get_all("Provides-Extra")) == ["all", "dask", "numeric", "pandas", "plot", "progress"]
assert not [need for need in metadata.get_all("Requires-Dist") if "extra ==" not in need], "a required dependency"
tags = email.parser.BytesParser().parsebytes(wheel.read(info + "WHEEL"))
assert tags["Root-Is-Purelib"] == "false" and tags.get_all("Tag") == ["cp311-cp311-linux_x86_64"], tags
assert "objtable-py = objtable.__main__:main" in wheel.read(info + "entry_points.txt").decode()

# The extension needs libc, libm and zlib, not the C++ runtime (linked in),
# and no symbol newer than Debian 12's glibc 2.36.
so = wheel.extract("objtable/" + extension[0], sys.argv[3])
dynamic = subprocess.run(["readelf", "--dynamic", "--dyn-syms", "-W", so],
                         capture_output=True, text=True, check=True).stdout
needed = sorted(re.findall(r"\(NEEDED\).*\[(.+)\]", dynamic))
assert needed == ["ld-linux-x86-64.so.2", "libc.so.6", "libm.so.6", "libz.so.1"], needed
glibc = max((tuple(map(int, v.split("."))) for v in re.findall(r"GLIBC_(\d+\.\d+)", dynamic)))
assert glibc <= (2, 36), glibc
print(f"  the wheel holds the Debian package's {len(package)} files and its metadata, version {version};"
      f" the extension needs {', '.join(needed)} (glibc {'.'.join(map(str, glibc))})")
EOF

echo "-- the wheel in a venv without Debian's packages: nothing to build, no numpy, no pandas"
"$python" -m venv "$scratch/bare"
"$scratch/bare/bin/pip" install -q --no-cache-dir --no-index --only-binary :all: "$wheel"
reads_sample "$scratch/bare"
(cd "$scratch" && "$scratch/bare/bin/python" - "$sample" <<'EOF'
import importlib.util, sys, objtable
for absent in ("numpy", "pandas", "dask", "matplotlib", "tqdm"):
    assert importlib.util.find_spec(absent) is None, f"{absent} is installed"
table = objtable.read(sys.argv[1])
attempts = [
    ("objtable[pandas]", lambda: table.to_pandas()),
    ("objtable[pandas]", lambda: table.to_pandas(numeric=True)),
    ("objtable[pandas]", lambda: objtable.read_frame([sys.argv[1]])),
    ("objtable[dask]", lambda: __import__("objtable.dask")),
    ("objtable[plot]", lambda: table.plot()),
    ("objtable[progress]", lambda: objtable.read_many([sys.argv[1]], progress=True)),
]
for extra, attempt in attempts:
    try:
        attempt()
    except ImportError as error:
        assert extra in str(error), (extra, str(error))
    else:
        raise AssertionError(f"no ImportError naming {extra}")
print("  to_pandas, read_frame, objtable.dask, plot and progress raise an ImportError naming their extra")
EOF
)
for option in --numeric --unescape; do
  status=0
  "$scratch/bare/bin/objtable-py" "$option" "$sample" >"$scratch/out" 2>"$scratch/err" || status=$?
  [ "$status" -eq 2 ] && [ ! -s "$scratch/out" ] && grep -q 'objtable\[numeric\]' "$scratch/err" ||
    { echo "objtable-py $option without numpy: status $status"; cat "$scratch/err"; exit 1; }
done
echo "  objtable-py --numeric and --unescape fail with status 2 naming objtable[numeric]"
"$scratch/bare/bin/objtable-py" --html "$scratch/sample.html" "$sample"
grep -q 'const ObjtableView' "$scratch/sample.html"
echo "  objtable-py --html writes the sample's page from the package's page files"
