// fyrhead: lists the FITS headers of a file.
//
//   fyrhead FILE [--all]
//
// Shows the header of the HDU that FILE names (CFITSIO's extended syntax
// chooses it: "m31.fits[2]"; the primary HDU otherwise), or of every HDU
// with --all. A name without an extension gets ".fit". On failure the
// reports are shown on standard error and the exit status is 1; a wrong
// command line exits with 2.
#include <fyr.h>
#include <fyrenv/errors.h>

#include <cstdio>
#include <cstring>

namespace {

int usage() {
    std::fprintf(stderr, "usage: fyrhead FILE [--all]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv) {
    const char *path = nullptr;
    int all = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--all") == 0) {
            all = 1;
        } else if (path == nullptr && argv[i][0] != '-') {
            path = argv[i];
        } else {
            return usage();
        }
    }
    if (path == nullptr) return usage();

    int status = 0;
    int blockf = 0;
    fitsfile *file = nullptr;
    fyrOpen(path, "READ", &file, &blockf, &status);
    fyrShowHeader(file, all, &status);
    fyrClose(&file, &status);
    if (status == 0) return 0;
    flushErrors(&status);
    return 1;
}
