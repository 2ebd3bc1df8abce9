#!/bin/sh
# Installs the build into a fresh prefix and builds three programs against
# the installed copy alone: C through pkg-config, Fortran through
# pkg-config, and C through the CMake package fyr. Each creates a file with
# the library, opens it again and must exit 0; fitsverify must pass the
# files.
#
#   install_smoke.sh BUILD_DIR LIBDIR CC FC CMAKE [SANITIZE_FLAGS]
#
# FC may be "" (no Fortran compiler): the Fortran program is then skipped.
#
# SANITIZE_FLAGS are the build's sanitizer options: an installed library
# built with them needs programs built with them too.
set -eu
build=$1
libdir=$2
cc=$3
fc=$4
cmake=$5
sanitize=${6:-}
here=$(cd "$(dirname "$0")" && pwd)

work=$(mktemp -d "${TMPDIR:-/tmp}/fyr-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

fail() {
    echo "install smoke test: $*" >&2
    exit 1
}

"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" ||
    { cat "$work/install.log" >&2; fail "cmake --install failed"; }

# What the install must put in place.
for f in \
    "$libdir/libfyr_quor.so.0.1.0" "$libdir/libfyr_quor.so.0" "$libdir/libfyr_quor.so" \
    "$libdir/libfyrenv.so.0.1.0" "$libdir/libfyrenv.so.0" "$libdir/libfyrenv.so" \
    include/fyr/fyr.h include/fyr/fyr_version.h include/fyr/FYR_PAR include/fyr/FYR_CMN include/fyr/FYR_INTERFACES \
    include/fyr/fyrenv/names.h bin/fyrhead share/man/man1/fyrhead.1 \
    bin/fyrtab share/man/man1/fyrtab.1 bin/fyrdiff share/man/man1/fyrdiff.1 share/man/man3/fyr.3 share/man/man3/fyrOpen.3 \
    share/man/man3/fyrenv_kel.3 share/man/man3/kelGetFitsS.3 share/man/man3/flushErrors.3 \
    share/man/man3/fyr_fortran.3 \
    share/doc/fyr/README.md share/doc/fyr/CHANGELOG.md share/doc/fyr/doc/guide.md \
    share/doc/fyr/bench/README.md \
    include/fyr/fyrenv/errors.h include/fyr/fyrenv/string_helpers.h include/fyr/fyrenv/units.h \
    include/fyr/fyrenv/memory_service.h include/fyr/fyrenv/files.h include/fyr/fyrenv/bridge.h \
    include/fyr/fyrenv/kel.h include/fyr/fyrenv/kel_objects.h include/fyr/fyrenv/kel_fitschan.h \
    include/fyr/fyrenv/kel_fitstable.h include/fyr/fyrenv/kel_keymap.h include/fyr/fyrenv/kel_wcs.h \
    "$libdir/pkgconfig/fyr.pc" \
    "$libdir/cmake/fyr/fyrConfig.cmake" "$libdir/cmake/fyr/fyrConfigVersion.cmake" \
    "$libdir/cmake/fyr/fyrTargets.cmake"; do
    [ -e "$prefix/$f" ] || fail "$f is not installed"
done

# man finds a service's function by the name a program calls it by.
if command -v man >/dev/null 2>&1; then
    [ "$(MANPATH="$prefix/share/man" man -w kelGetFitsS)" = "$prefix/share/man/man3/kelGetFitsS.3" ] ||
        fail "man kelGetFitsS does not find the installed page"
fi
for lib in fyr_quor fyrenv; do
    [ "$(readlink "$prefix/$libdir/lib$lib.so")" = "lib$lib.so.0" ] ||
        fail "lib$lib.so does not point at lib$lib.so.0"
    [ "$(readlink "$prefix/$libdir/lib$lib.so.0")" = "lib$lib.so.0.1.0" ] ||
        fail "lib$lib.so.0 does not point at lib$lib.so.0.1.0"
done

# An installed library keeps no search path into the build tree.
for lib in fyr_quor fyrenv; do
    if readelf -d "$prefix/$libdir/lib$lib.so.0.1.0" | grep -F "$build" >&2; then
        fail "the installed lib$lib still searches the build tree"
    fi
done
# Internal headers stay behind.
for f in text.h scoped.h cbinding.h boundary.h fyr_routines.h objects.h output.h column_block.h; do
    if find "$prefix/include" -name "$f" | grep -q .; then fail "the internal header $f is installed"; fi
done

# One version everywhere: the generated header, the library, fyrhead,
# pkg-config and the CMake package.
version=$(sed -n 's/^#define FYR_VERSION_STRING "\(.*\)"$/\1/p' "$prefix/include/fyr/fyr_version.h")
[ -n "$version" ] || fail "fyr_version.h gives no FYR_VERSION_STRING"
[ "$("$prefix/bin/fyrhead" --version)" = "fyrhead (fyr) $version" ] ||
    fail "fyrhead --version does not say $version"
[ "$("$prefix/bin/fyrtab" --version)" = "fyrtab (fyr) $version" ] ||
    fail "fyrtab --version does not say $version"
[ "$("$prefix/bin/fyrdiff" --version)" = "fyrdiff (fyr) $version" ] ||
    fail "fyrdiff --version does not say $version"
grep -q "PACKAGE_VERSION \"$version\"" "$prefix/$libdir/cmake/fyr/fyrConfigVersion.cmake" ||
    fail "the CMake package is not version $version"

export LD_LIBRARY_PATH="$prefix/$libdir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
export PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig"
flags=$(pkg-config --cflags --libs fyr) || fail "pkg-config does not know fyr"
[ "$(pkg-config --modversion fyr)" = "$version" ] || fail "fyr.pc is not version $version"
case " $flags " in
*" -I$prefix/include/fyr "*" -lfyr_quor -lfyrenv "*"-lcfitsio "*) ;;
*) fail "pkg-config --cflags --libs fyr gives: $flags" ;;
esac

# Runs program $1 in folder $2 (with any further arguments), checks that it
# loaded fyr from the prefix and that the file it wrote passes fitsverify.
run_in() {
    program=$1
    folder=$2
    shift 2
    ldd "$program" | grep -F "libfyr_quor.so.0 => $prefix/" >/dev/null ||
        { ldd "$program" >&2; fail "$program does not load the installed libfyr_quor"; }
    (cd "$folder" && "$program" "$@") || fail "$program failed"
    [ -f "$folder/smoke.fit" ] || fail "$program made no $folder/smoke.fit"
    verdict=$(fitsverify -e -q "$folder/smoke.fit" 2>&1) && echo "$verdict" | grep -q "verification OK" ||
        fail "fitsverify rejects $folder/smoke.fit: $verdict"
}

# C through pkg-config, as strict C99.
mkdir "$work/c"
# shellcheck disable=SC2086
"$cc" -std=c99 -Wall -Wextra -pedantic -Werror $sanitize "$here/smoke.c" -o "$work/c/smoke" $flags ||
    fail "the C program does not build against the installed fyr"
run_in "$work/c/smoke" "$work/c" "$work/c"

# Fortran through pkg-config: the module fyr (fyr.mod) from the include
# folder, fyr's and CFITSIO's routines from the link line.
if [ -n "$fc" ]; then
    mkdir "$work/fortran"
    # shellcheck disable=SC2086
    "$fc" -Wall -Werror $sanitize "$here/smoke.f90" -o "$work/fortran/smoke" $flags ||
        fail "the Fortran program does not build against the installed fyr"
    run_in "$work/fortran/smoke" "$work/fortran"
else
    echo "install smoke test: no Fortran compiler, the Fortran program is skipped"
fi

# C through find_package(fyr) and fyr::fyr. Only the prefix is searched.
mkdir "$work/cmake"
"$cmake" -S "$here/consumer" -B "$work/cmake/build" -DCMAKE_C_COMPILER="$cc" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF \
    -DCMAKE_C_FLAGS="$sanitize" -DCMAKE_EXE_LINKER_FLAGS="$sanitize" \
    >"$work/cmake/configure.log" 2>&1 ||
    { cat "$work/cmake/configure.log" >&2; fail "find_package(fyr) fails"; }
grep -qF "fyr package: $prefix/$libdir/cmake/fyr" "$work/cmake/configure.log" ||
    { cat "$work/cmake/configure.log" >&2; fail "find_package(fyr) found another fyr"; }
"$cmake" --build "$work/cmake/build" >"$work/cmake/build.log" 2>&1 ||
    { cat "$work/cmake/build.log" >&2; fail "the CMake consumer does not build"; }
run_in "$work/cmake/build/consumer" "$work/cmake" "$work/cmake"

echo "install smoke test: installed under $prefix and built C, Fortran and CMake programs against it"
