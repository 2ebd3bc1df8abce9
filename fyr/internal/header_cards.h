// The cards of the current HDU's header, read in runs through CFITSIO's
// byte reader with the outcome that fits_read_record gives card by card.
//
// fits_read_record moves to its card, loading the card's 2880-byte record
// into CFITSIO's buffers when it is not there, and copies the card's 80
// bytes out. Reading a run of cards is the same sequence a record at a
// time: one move to the first card wanted of each record and one copy of
// all of that record's cards wanted. When the move fails, the first card
// fails as it would alone, its CFITSIO messages are discarded as the
// routines do for a card they pass over, and the reading goes on with the
// next card, which tries the record again -- so every card is read, or
// not, as it would be alone, even in a header cut short by the end of the
// file. Afterwards CFITSIO's position of the next keyword is where reading
// card by card leaves it.
//
// When the whole header lies inside a disk file, as the file is on the
// disk now, each run of cards is read with one call: CFITSIO reads a run of
// many records straight from the file into the caller's memory, past its
// own buffers (having written out those of them it holds changed), which
// leaves one copy of each card. A header that the end of the file cuts is
// read a record at a time as above: the cards past the cut come out of
// whatever CFITSIO's buffers hold, so they come out as card by card only
// when the buffers have been used as card by card uses them.
#ifndef FYR_HEADER_CARDS_H
#define FYR_HEADER_CARDS_H

#include <fitsio.h>

namespace fyr {

class HeaderCards {
  public:
    // Cards 1 to `nhead` of the current HDU of `file`, with `nhead` as
    // fits_get_hdrspace gives it (which has made the HDU current).
    HeaderCards(fitsfile *file, int nhead);
    HeaderCards(const HeaderCards &) = delete;
    HeaderCards &operator=(const HeaderCards &) = delete;
    // Puts CFITSIO's next-keyword position where the reads of card by card
    // would have left it.
    ~HeaderCards();

    // Reads the next `count` cards into `cards`, 80 bytes each as the file
    // holds them. A card that cannot be read is left as 80 NULs and, when
    // `readable` is given, marked false there. The number not read.
    int read(char *cards, int count, bool *readable = nullptr);

  private:
    fitsfile *file_;
    LONGLONG start_ = 0;
    // Whether runs are read straight from the file (see above).
    bool direct_ = false;
    int nhead_;
    int next_ = 1;
    bool lastRead_ = false;
};

} // namespace fyr

#endif
