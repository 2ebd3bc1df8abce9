// fyr_wprov: writes the provenance of a dataset as PRVxn header cards.
//
// Given:
//   iprov   int  identifier of the provenance; VOX__NULL writes nothing
//   funit   int  unit of an open file; cards go at the end of its current
//                header
// Given and returned:
//   status  int  inherited status
//                (statuses as fyrWprov, fyr.h)
//
// Under a heading card ("/ Provenance:" in columns 32 to 44) each dataset
// of the provenance's formatted form receives PRVPn (path), PRVIn (its
// direct parents), PRVDn (creation date), PRVCn (creator software), PRVMn
// (the contents of MORE, only when there is one) and a blank card, n being
// its ID. Every value is written whole, as a long string continued on
// CONTINUE cards when it does not fit one card; a missing PATH, PARENTS,
// DATE or CREATOR reads "<unknown>". When a value passed 68 characters,
// CFITSIO's long-string warning follows once.
//
// Reports:
//   "No "ID" entry found in KeyMap returned by VOX_FMPRV (programming
//     error)." for a dataset without ID.
//   "FYR_WPROV: The provenance describes ^NROW datasets; at most 10000
//     fit the keywords." and "FYR_WPROV: The ID ^ID of dataset ^KEY has
//     more than four characters and does not fit the keywords." (note 3).
//   "FYR_WPROV: ^KEYWORD, the ^ENTRY of dataset ^ID, would hold characters
//     that a FITS header cannot hold: '^VALUE'." (note 6).
//   the fyr_fioer chain under "FYR_WPROV_ERR" ("FTPKYS", "Error writing
//     provenance header card.") when a CFITSIO write failed.
//   A formatted form that lacks a numbered entry gives FYR__ERROR without
//   a report; failures of the provenance and object libraries keep their
//   own reports.
//   A file open read-only (write_access.h) and a disk without room for the
//   grown header (disk_room.h), both before any card is written.
//
// Notes:
// 1. Every object made on the way, the formatted provenance and its entry
//    maps included, goes at the end of the routine's object context.
// 2. Comments are cut at 47 characters ("Identifiers of direct parents for
//    123rd ancesto"); values are never cut.
// 3. Keys and IDs must fit the keyword width (the prefix and at most four
//    characters): a provenance of more than 10000 datasets is refused
//    before any dataset's cards are written, and a dataset whose ID has
//    more than four characters before any of its cards, so that keywords
//    are never cut into one another. Both leave FYR__ERROR.
// 4. The long-string warning is left out after a loop that ended early.
// 5. The cards are first written into a scratch header in memory
//    (card_count.h), which gives their number, so that the room for them
//    is reserved on the disk before the first is written.
// 6. A value holding a byte outside printable ASCII (codes 32-126), which
//    CFITSIO would blank, is refused before any card of its dataset is
//    written; the report shows it with such bytes as \xNN. The cards of the
//    datasets before it stay, as after the other failures of a dataset;
//    FYR__ERROR.
// 7. The long strings are made by long_string.h: the cards of
//    fits_write_key_longstr for a value without quotes, and a sound split
//    of a value with quotes, where CFITSIO's writer goes wrong.
#include "fyr_routines.h"

#include "boundary.h"
#include "internal/card_count.h"
#include "internal/cfitsio_messages.h"
#include "internal/disk_room.h"
#include "internal/fitsio_units.h"
#include "internal/long_string.h"
#include "internal/write_access.h"
#include "scoped.h"
#include "visible_text.h"
#include <fyrenv/errors.h>
#include <fyrenv/kel.h>
#include <fyrenv/vox.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace {

using fyr::Card;
using fyr::FixedText;

constexpr int MAX_DATASETS = 10000;
constexpr int MAX_ID_LENGTH = 4;
constexpr int LONGEST_ONE_CARD_VALUE = 68;
constexpr std::string_view UNKNOWN = "<unknown>";

// The room kelMapGet0C is first given for a value; a value that fills it
// is read again with twice the room.
constexpr int FIRST_VALUE_ROOM = 513;

struct EntryCard {
    const char *entry;
    const char *prefix;
    std::string_view comment;
    const char *tail;
};

const EntryCard ENTRY_CARDS[] = {
    {"PATH", "PRVP", "Path of the ", " parent"},
    {"PARENTS", "PRVI", "Identifiers of direct parents for ", " ancestor"},
    {"DATE", "PRVD", "Creation date of ", " parent"},
    {"CREATOR", "PRVC", "Creator software of ", " parent"},
    {"MORE", "PRVM", "Contents of MORE of ", " parent"},
};

// One card's keyword, value and comment, as they go to CFITSIO.
struct ValueCard {
    const EntryCard *entry;
    std::string keyword;
    std::string value;
    std::string comment;
};

// The heading card: columns 1 to 31 blank, then "/ Provenance:".
Card heading() {
    Card card;
    int cpos = 31;
    card.append("/ Provenance:", cpos);
    return card;
}

// Reads the text of `entry` whole, whatever its length; false when there
// is none.
bool readValue(int map, const char *entry, std::string &value, int *status) {
    for (int room = FIRST_VALUE_ROOM;; room *= 2) {
        value.assign(static_cast<std::size_t>(room), ' ');
        if (!kelMapGet0C(map, entry, value.data(), room, status)) return false;
        value.resize(static_cast<std::size_t>(usedLength(value.data(), room - 1)));
        if (static_cast<int>(value.size()) < room - 1) return true;
    }
}

// Refuses, with its report, a value that a header cannot hold (note 6).
bool refused(const ValueCard &card, const FixedText<10> &id, int *status) {
    if (std::all_of(card.value.begin(), card.value.end(), env::isFitsByte)) return false;
    *status = FYR__ERROR;
    setToken("KEYWORD", card.keyword.c_str());
    setToken("ENTRY", card.entry->entry);
    setToken("ID", id.c_str());
    setToken("VALUE", env::visibleText(card.value, env::isFitsByte).c_str());
    reportError(" ",
                "FYR_WPROV: ^KEYWORD, the ^ENTRY of dataset ^ID, would hold characters that a "
                "FITS header cannot hold: '^VALUE'.",
                status);
    return true;
}

// Writes the cards of one dataset; false when the loop must end.
bool writeDataset(int kymap1, int irec, fitsfile *file, int &ncmax, int &fstat, int *status) {
    FixedText<4> key;
    int nc = 0;
    intToString(irec - 1, key.data(), FixedText<4>::size, &nc, status);
    int kymap2 = 0;
    if (!kelMapGet0A(kymap1, std::string(key.first(nc)).c_str(), &kymap2, status)) {
        *status = FYR__ERROR;
        return false;
    }

    FixedText<10> id;
    if (!kelMapGet0C(kymap2, "ID", id.data(), FixedText<10>::size + 1, status)) {
        if (*status == 0) {
            *status = FYR__ERROR;
            reportError(" ",
                        "No \"ID\" entry found in KeyMap returned by VOX_FMPRV (programming "
                        "error).",
                        status);
        }
        return false;
    }
    id.padFromTerminator();
    int ident = 0;
    stringToInt(id.data(), FixedText<10>::size, &ident, status);
    if (*status != 0) return false;
    if (id.usedLength() > MAX_ID_LENGTH) {
        *status = FYR__ERROR;
        setToken("ID", id.c_str());
        setToken("KEY", key.c_str());
        reportError(" ",
                    "FYR_WPROV: The ID ^ID of dataset ^KEY has more than four characters and "
                    "does not fit the keywords.",
                    status);
        return false;
    }

    char suffix[2];
    ordinalSuffix(ident, suffix);
    std::vector<ValueCard> cards;
    for (const EntryCard &entry : ENTRY_CARDS) {
        std::string value;
        if (!readValue(kymap2, entry.entry, value, status)) {
            if (std::string_view(entry.entry) == "MORE") continue;
            value = UNKNOWN;
        }
        FixedText<8> keywrd(entry.prefix);
        int cpos = 4;
        keywrd.append(id.whole(), cpos);
        FixedText<47> anccom(entry.comment);
        int ccom = static_cast<int>(entry.comment.size());
        anccom.append(id.whole(), ccom);
        anccom.append(std::string_view(suffix, 2), ccom);
        anccom.append(entry.tail, ccom);
        cards.push_back({&entry, std::string(keywrd.used()), std::move(value),
                         std::string(anccom.first(ccom))});
    }
    for (const ValueCard &card : cards)
        if (refused(card, id, status)) return false;
    for (const ValueCard &card : cards) {
        fyr::writeLongString(file, card.keyword, card.value, card.comment, fstat);
        ncmax = std::max(ncmax, static_cast<int>(card.value.size()));
    }
    const Card card;
    fits_write_record(file, card.c_str(), &fstat);
    kelAnnul(kymap2, status);
    return true;
}

// The cards, inside the object context; the FITSIO status comes back
// for the closing report.
void writeCards(int iprov, fitsfile *file, int &fstat, int *status) {
    fits_write_record(file, heading().c_str(), &fstat);
    int kymap1 = 0;
    voxFormatProv(iprov, 0, &kymap1, status);
    int size = kelMapSize(kymap1, status);
    if (*status != 0) return;
    int nrow = size - 1;
    if (nrow < 1) return;
    if (nrow > MAX_DATASETS) {
        *status = FYR__ERROR;
        setTokenInt("NROW", nrow);
        reportError(" ",
                    "FYR_WPROV: The provenance describes ^NROW datasets; at most 10000 fit the "
                    "keywords.",
                    status);
        return;
    }
    int ncmax = -1;
    for (int irec = 1; irec <= nrow; ++irec)
        if (!writeDataset(kymap1, irec, file, ncmax, fstat, status)) return;
    if (ncmax > LONGEST_ONE_CARD_VALUE) fits_write_key_longwarn(file, &fstat);
}

void writeProvenance(int iprov, int funit, int *status) {
    int fstat = FYR__FITSOK;
    {
        env::ObjectContext context(status);
        if (iprov == VOX__NULL) return;
        fitsfile *file = fyr::fileOfUnit(funit, "FYR_WPROV", status);
        if (file == nullptr || !fyr::openForWriting(file, "FYR_WPROV", status)) return;
        long cards = fyr::cardsWrittenBy([&](int unit, int *scratchStatus) {
            int scratchFstat = FYR__FITSOK;
            writeCards(iprov, fyr::unitFile(unit), scratchFstat, scratchStatus);
        });
        if (!fyr::reserveHeaderRoom(file, cards, 0, "FYR_WPROV", fstat, status)) return;
        writeCards(iprov, file, fstat, status);
    }
    if (fstat > FYR__FITSOK)
        fyr::fioer(fstat, "FYR_WPROV_ERR", "FTPKYS", "Error writing provenance header card.",
                   status);
}

} // namespace

extern "C" void fyr_wprov_(const int *iprov, const int *funit, int *status) {
    if (*status != 0) return;
    const fyr::CfitsioCall inCfitsio;
    env::atBoundary("FYR_WPROV", status, [&] { writeProvenance(*iprov, *funit, status); });
}
