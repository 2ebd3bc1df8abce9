#!/bin/sh
# Configures the consumer project, which takes fyr in through FetchContent,
# with no Fortran compiler to be found; builds and runs its program, and
# checks that fyr brought no tests, examples or benchmarks and looked for
# no GoogleTest.
#
#   subproject.sh FYR_SOURCE CONSUMER_SOURCE CMAKE CC CXX
set -eu
source=$1
consumer=$2
cmake=$3
cc=$4
cxx=$5

work=$(mktemp -d "${TMPDIR:-/tmp}/fyr-subproject.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
    echo "subproject test: $*" >&2
    exit 1
}

# FC naming no compiler: fyr must then leave Fortran out, not fail.
FC=/bin/false "$cmake" -S "$consumer" -B "$work/build" -DFYR_SOURCE_DIR="$source" \
    -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=Release \
    >"$work/configure.log" 2>&1 || { cat "$work/configure.log" >&2; fail "configure failed"; }
grep -q "no Fortran compiler found" "$work/configure.log" ||
    { cat "$work/configure.log" >&2; fail "fyr did not say that it skips Fortran"; }
if grep -q "^GTest_DIR" "$work/build/CMakeCache.txt"; then
    fail "fyr looked for GoogleTest"
fi

"$cmake" --build "$work/build" -j "$(nproc 2>/dev/null || echo 2)" >"$work/build.log" 2>&1 ||
    { tail -30 "$work/build.log" >&2; fail "build failed"; }
targets=$("$cmake" --build "$work/build" --target help)
for extra in test_ bench_ fyr_demo; do
    if echo "$targets" | grep -q "$extra"; then
        fail "fyr added $extra targets to the consumer's build"
    fi
done
tests=$(cd "$work/build" && ctest -N | sed -n 's/^Total Tests: //p')
[ "$tests" = "0" ] || fail "fyr added $tests tests to the consumer's build"

(cd "$work" && ./build/consumer) || fail "the consumer program failed"
[ -f "$work/consumer.fit" ] || fail "the consumer program made no consumer.fit"
echo "subproject test: fyr built as a FetchContent subproject without Fortran, no tests added"
