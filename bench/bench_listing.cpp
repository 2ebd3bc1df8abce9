// The plain listing that fyrhead is measured against: open the file that
// the name chooses, read each card of its current HDU and print it, one
// line a card, as a program written straight on CFITSIO would.
//
//   bench_listing FILE
#include <fitsio.h>

#include <cstdio>

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_listing FILE\n");
        return 2;
    }
    fitsfile *file = nullptr;
    int fstat = 0;
    fits_open_file(&file, argv[1], READONLY, &fstat);
    int nhead = 0;
    fits_get_hdrspace(file, &nhead, nullptr, &fstat);
    char card[FLEN_CARD];
    for (int ihead = 1; ihead <= nhead && fstat == 0; ++ihead) {
        fits_read_record(file, ihead, card, &fstat);
        std::puts(card);
    }
    int closed = 0;
    fits_close_file(file, &closed);
    if (fstat == 0) return 0;
    fits_report_error(stderr, fstat);
    return 1;
}
