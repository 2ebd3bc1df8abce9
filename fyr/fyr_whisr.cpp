// fyr_whisr: writes the history of a dataset as HISTORY cards.
//
// Given:
//   dataset  int  identifier of an open dataset of the history service
//   funit    int  unit of an open file; cards go at the end of its current
//                 header
// Given and returned:
//   status   int  inherited status
//                 (statuses as fyrWhisr, fyr.h)
//
// The header receives a blank card, "History structure created ^CREATD",
// "Update mode: ^MODE   Current record: ^CR", a blank card, then for each
// record: "^IREC: ^DATE - ^APPN", "User: ^USER   Host: ^HOST  Width:
// ^WIDTH", "Dataset: ^REFER", a HISTORY card without text, the record's
// lines (written by fyr_hecho) and a blank card. Dates are shown as
// fyr_hdate makes them.
//
// Reports: the fyr_fioer chain under "FYR_WHISR_ERR" ("FTPHIS", "Error
// writing to HISTORY header card.") when any of its own writes failed;
// failures of the history service as that service reports them; a file
// open read-only (write_access.h) and a disk without room for the grown
// header (disk_room.h), both before any card is written.
//
// Notes:
// 1. The unit goes to fyr_hecho through ffunit of the common area fyr_com,
//    which keeps it after the call. The area is the process's: it is set,
//    and each record's lines are written through it, under the global lock,
//    so that threads writing histories into different files at once each
//    write only into their own.
// 2. The FITSIO status is never reset: after the first CFITSIO failure
//    CFITSIO skips the later writes, which are reported once at the end.
// 3. Once the status is set by the history or message service, no HISTORY
//    card whose text was to come from the message service is written (that
//    text was never made), and the record loop does not start. The blank
//    cards, whose text is fixed, are written all the same.
// 4. Texts reach CFITSIO without their trailing blanks, as through
//    CFITSIO's Fortran interface: the padding of a text is no text for a
//    continuation card.
// 5. The update mode is shown in a field of eight characters: the blanks
//    that pad it are part of the message text, since a token loses its
//    trailing blanks.
// 6. The cards are first written into a scratch header in memory
//    (card_count.h), which gives their number, so that the room for them
//    is reserved on the disk before the first is written.
// 7. Every line is written whole: one longer than a card (a long user or
//    host name, a reference of up to 512 characters) goes on further
//    HISTORY cards, and a byte that a header cannot hold is shown as \xNN
//    (history_text.h), never dropped.
#include "fyr_routines.h"

#include "boundary.h"
#include "internal/card_count.h"
#include "internal/cfitsio_messages.h"
#include "internal/disk_room.h"
#include "internal/fitsio_units.h"
#include "internal/history_text.h"
#include "internal/write_access.h"
#include "scoped.h"
#include <fyrenv/errors.h>
#include <fyrenv/history.h>

#include <string>

namespace {

using fyr::Card;
using fyr::FixedText;

constexpr int MODE_WIDTH = 8;
constexpr int REFERENCE_WIDTH = 512;
// Room for the longest line of facts: "Dataset: " and a whole reference.
constexpr int FACT_LINE_WIDTH = 9 + REFERENCE_WIDTH;

// The card with no text after HISTORY.
const Card EMPTY_HISTORY("HISTORY");

// Expands `text` and writes it as HISTORY cards, while the status allows
// (notes 3 and 7).
void writeMessage(fitsfile *file, const char *text, int &fstat, int *status) {
    FixedText<FACT_LINE_WIDTH> line;
    int length = 0;
    loadMessage(" ", text, line.data(), line.size, &length, status);
    if (*status == 0) fyr::writeHistoryText(file, line.used(), fstat);
}

template <int N>
void info(int dataset, const char *item, int record, FixedText<N> &value, int *status) {
    historyInfo(dataset, item, record, value.data(), N, status);
}

// Sets the unit that fyr_hecho writes to (note 1).
void handToEcho(int funit) {
    env::GlobalLock lock;
    fyr_com_.ffunit = funit;
}

// The lines of record `irec` through fyr_hecho into the file of `funit`.
void echoRecord(int dataset, int irec, int funit, int *status) {
    env::GlobalLock lock;
    fyr_com_.ffunit = funit;
    historyOutput(dataset, irec, fyr_hecho_, status);
}

void writeRecord(int dataset, int irec, int funit, fitsfile *file, int &fstat, int *status) {
    FixedText<24> date;
    FixedText<80> appn;
    FixedText<80> user;
    FixedText<80> host;
    FixedText<11> width;
    FixedText<REFERENCE_WIDTH> refer;
    const Card card;

    info(dataset, "DATE", irec, date, status);
    info(dataset, "APPLICATION", irec, appn, status);
    fyr_hdate_(date.data(), status, FixedText<24>::size);
    setTokenInt("IREC", irec);
    setToken("DATE", date.c_str());
    setToken("APPN", appn.c_str());
    writeMessage(file, "^IREC: ^DATE - ^APPN", fstat, status);

    info(dataset, "USER", irec, user, status);
    info(dataset, "HOST", irec, host, status);
    info(dataset, "WIDTH", irec, width, status);
    setToken("USER", user.c_str());
    setToken("HOST", host.c_str());
    setToken("WIDTH", width.c_str());
    writeMessage(file, "User: ^USER   Host: ^HOST  Width: ^WIDTH", fstat, status);

    info(dataset, "REFERENCE", irec, refer, status);
    setToken("REFER", refer.c_str());
    writeMessage(file, "Dataset: ^REFER", fstat, status);

    fits_write_record(file, EMPTY_HISTORY.c_str(), &fstat);
    echoRecord(dataset, irec, funit, status);
    fits_write_record(file, card.c_str(), &fstat);
}

void writeCards(int dataset, int funit, int fstat, int *status) {
    fitsfile *file = fyr::unitFile(funit);
    handToEcho(funit);
    const Card card;
    FixedText<24> creatd;
    FixedText<MODE_WIDTH> mode;

    fits_write_record(file, card.c_str(), &fstat);

    info(dataset, "CREATED", 0, creatd, status);
    fyr_hdate_(creatd.data(), status, FixedText<24>::size);
    setToken("CREATD", creatd.c_str());
    writeMessage(file, "History structure created ^CREATD", fstat, status);

    int currec = 0;
    info(dataset, "MODE", 0, mode, status);
    historyRecordCount(dataset, &currec, status);
    setToken("MODE", mode.c_str());
    setTokenInt("CR", currec);
    std::string text = "Update mode: ^MODE" + std::string(MODE_WIDTH - mode.usedLength(), ' ') +
                       "   Current record: ^CR ";
    writeMessage(file, text.c_str(), fstat, status);

    fits_write_record(file, card.c_str(), &fstat);

    int nrec = 0;
    historyRecordCount(dataset, &nrec, status);
    if (*status == 0) {
        for (int irec = 1; irec <= nrec; ++irec)
            writeRecord(dataset, irec, funit, file, fstat, status);
    }

    if (fstat > FYR__FITSOK)
        fyr::fioer(fstat, "FYR_WHISR_ERR", "FTPHIS", "Error writing to HISTORY header card.",
                   status);
}

void writeHistory(int dataset, int funit, int *status) {
    fitsfile *file = fyr::fileOfUnit(funit, "FYR_WHISR", status);
    if (file == nullptr || !fyr::openForWriting(file, "FYR_WHISR", status)) return;
    long cards = fyr::cardsWrittenBy([&](int unit, int *scratchStatus) {
        writeCards(dataset, unit, FYR__FITSOK, scratchStatus);
    });
    int fstat = FYR__FITSOK;
    if (!fyr::reserveHeaderRoom(file, cards, 0, "FYR_WHISR", fstat, status)) return;
    writeCards(dataset, funit, fstat, status);
}

} // namespace

extern "C" void fyr_whisr_(const int *dataset, const int *funit, int *status) {
    if (*status != 0) return;
    const fyr::CfitsioCall inCfitsio;
    env::atBoundary("FYR_WHISR", status, [&] { writeHistory(*dataset, *funit, status); });
}
