// The object library's Fortran routines for objects, FitsChans and
// KeyMaps; the tables' are in kel_fortran_tables.cpp. Each is the C
// function of the same name (KEL_GETFITSI is kelGetFitsI) with the
// environment's Fortran conventions: every argument by reference, the
// object returned as an argument, found and other flags as LOGICALs,
// character arguments blank padded with their hidden lengths last, and the
// inherited status last of the listed arguments. FYR_INTERFACES declares
// them all.
//
//   KEL_BEGIN( STATUS ), KEL_END( STATUS )          object contexts
//   KEL_ANNUL( OBJECT, STATUS ), KEL_EXPORT( OBJECT, STATUS )
//   KEL_FITSCHAN( FC, STATUS )                      a new, empty FitsChan
//   KEL_PUTFITS( FC, CARD, OVERWRITE, STATUS )
//   KEL_FINDFITS( FC, NAME, CARD, INC, FOUND, STATUS )
//   KEL_DELFITS( FC, STATUS ), KEL_CLEAR( OBJECT, ATTRIB, STATUS )
//   KEL_GETCARD( FC, ICARD, STATUS ), KEL_SETCARD( FC, ICARD, STATUS )
//   KEL_NCARD( FC, NCARD, STATUS )
//   KEL_EMPTYFITS( FC, STATUS )                     every card removed
//   KEL_PURGEFITS( FC, NAMES, COUNT, NDEL, STATUS ) cards of templates deleted
//   KEL_GETCARDS( FC, COUNT, CARDS, NCOPY, STATUS ) cards copied out
//   KEL_GETFITSx( FC, NAME, VALUE, FOUND, STATUS )   x = I K D L CD S
//   KEL_SETFITSx( FC, NAME, VALUE, COMMENT, STATUS ) x = I K D L CD S
//   KEL_KEYMAP( MAP, STATUS )                       a new, empty KeyMap
//   KEL_MAPPUT0x( MAP, KEY, VALUE, COMMENT, STATUS ) x = I K D L C
//   KEL_MAPGET0x( MAP, KEY, VALUE, FOUND, STATUS )  x = I K D L C
//   KEL_MAPHASKEY( MAP, KEY, FOUND, STATUS )
//   KEL_MAPPUT0A( MAP, KEY, OBJECT, COMMENT, STATUS ) an object
//   KEL_MAPGET0A( MAP, KEY, OBJECT, FOUND, STATUS )
//   KEL_MAPPUT1x( MAP, KEY, COUNT, VALUES, COMMENT, STATUS ) x = I K D C
//   KEL_MAPGET1x( MAP, KEY, ROOM, COUNT, VALUES, FOUND, STATUS ) x = I K D
//   KEL_MAPSIZE( MAP, SIZE, STATUS ), KEL_MAPKEY( MAP, INDEX, KEY, STATUS )
//   KEL_MAPLENGTH( MAP, KEY, LENGTH, STATUS ), KEL_MAPTYPE( MAP, KEY, TYPE,
//   STATUS )
//
// Notes:
// 1. A setter's blank COMMENT keeps the comment of the card it replaces
//    (the C functions' null comment): a Fortran caller has no null text.
// 2. A complex value is COMPLEX(KIND=8): its real and imaginary parts lie
//    as the C functions' value[0] and value[1].
// 3. A text returned is blank padded to the whole argument, cut to fit.
// 4. KEL_MAPPUT1C puts each element of VALUES without its trailing blanks.
//    A number returned as an argument (SIZE, LENGTH, TYPE) keeps its value
//    when the call fails.
// 5. KEL_PURGEFITS and KEL_GETCARDS return the C functions' values, the
//    cards deleted and copied, in NDEL and NCOPY (0 on failure); each
//    card KEL_GETCARDS copies is blank padded or cut to LEN(CARDS).
#include "fortran_texts.h"
#include <fyrenv/kel.h>

#include <cstdint>
#include <string>
#include <vector>

using kel::flagOf;
using kel::FortranLength;
using kel::fortranText;
using kel::padFortranText;

namespace {

// A comment for a setter: blank keeps the replaced card's (note 1).
const char *commentOf(const std::string &comment) {
    return comment.empty() ? nullptr : comment.c_str();
}

void setFound(int *found, int result) {
    *found = result != 0 ? 1 : 0;
}

} // namespace

extern "C" {

void kel_begin_(int *status) {
    kelBegin(status);
}
void kel_end_(int *status) {
    kelEnd(status);
}
void kel_annul_(const int *object, int *status) {
    kelAnnul(*object, status);
}
void kel_export_(const int *object, int *status) {
    kelExport(*object, status);
}

void kel_fitschan_(int *fc, int *status) {
    *fc = kelFitsChan(nullptr, nullptr, " ", status);
}

void kel_putfits_(const int *fc, const char *card, const int *overwrite, int *status,
                  FortranLength length) {
    kelPutFits(*fc, fortranText(card, length).c_str(), flagOf(overwrite), status);
}

void kel_findfits_(const int *fc, const char *name, char *card, const int *inc, int *found,
                   int *status, FortranLength lname, FortranLength lcard) {
    char found80[81];
    int result = kelFindFits(*fc, fortranText(name, lname).c_str(), found80, flagOf(inc), status);
    if (result) padFortranText(card, found80, lcard);
    setFound(found, result);
}

void kel_delfits_(const int *fc, int *status) {
    kelDelFits(*fc, status);
}

void kel_clear_(const int *object, const char *attrib, int *status, FortranLength length) {
    kelClear(*object, fortranText(attrib, length).c_str(), status);
}

void kel_getcard_(const int *fc, int *icard, int *status) {
    int card = kelGetCard(*fc, status);
    if (*status == 0) *icard = card;
}
void kel_setcard_(const int *fc, const int *icard, int *status) {
    kelSetCard(*fc, *icard, status);
}
void kel_ncard_(const int *fc, int *ncard, int *status) {
    int count = kelNCard(*fc, status);
    if (*status == 0) *ncard = count;
}

void kel_emptyfits_(const int *fc, int *status) {
    kelEmptyFits(*fc, status);
}

void kel_purgefits_(const int *fc, const char *names, const int *count, int *ndel, int *status,
                    FortranLength lnames) {
    *ndel = 0;
    if (*status != 0) return;
    std::vector<std::string> templates;
    for (int i = 0; i < *count; ++i)
        templates.push_back(fortranText(names + static_cast<std::size_t>(i) * lnames, lnames));
    std::vector<const char *> pointers;
    for (const std::string &name : templates)
        pointers.push_back(name.c_str());
    *ndel = kelPurgeFits(*fc, pointers.data(), *count, status);
}

// The cards come out as 80 columns each, end to end; each goes into an
// element of the caller's length.
void kel_getcards_(const int *fc, const int *count, char *cards, int *ncopy, int *status,
                   FortranLength lcards) {
    *ncopy = 0;
    if (*status != 0 || *count <= 0) return;
    constexpr std::size_t cardLength = 80;
    std::vector<char> copied(static_cast<std::size_t>(*count) * cardLength);
    int got = kelGetCards(*fc, copied.data(), *count, status);
    if (*status != 0) return;
    for (std::size_t i = 0; i < static_cast<std::size_t>(got); ++i)
        kel::putFortranText(std::string_view(copied.data() + i * cardLength, cardLength),
                            cards + i * lcards, lcards);
    *ncopy = got;
}

void kel_getfitsi_(const int *fc, const char *name, int *value, int *found, int *status,
                   FortranLength length) {
    setFound(found, kelGetFitsI(*fc, fortranText(name, length).c_str(), value, status));
}
void kel_getfitsk_(const int *fc, const char *name, int64_t *value, int *found, int *status,
                   FortranLength length) {
    setFound(found, kelGetFitsK(*fc, fortranText(name, length).c_str(), value, status));
}
void kel_getfitsd_(const int *fc, const char *name, double *value, int *found, int *status,
                   FortranLength length) {
    setFound(found, kelGetFitsD(*fc, fortranText(name, length).c_str(), value, status));
}
void kel_getfitsl_(const int *fc, const char *name, int *value, int *found, int *status,
                   FortranLength length) {
    setFound(found, kelGetFitsL(*fc, fortranText(name, length).c_str(), value, status));
}
void kel_getfitscd_(const int *fc, const char *name, double value[2], int *found, int *status,
                    FortranLength length) {
    setFound(found, kelGetFitsCD(*fc, fortranText(name, length).c_str(), value, status));
}
void kel_getfitss_(const int *fc, const char *name, char *value, int *found, int *status,
                   FortranLength lname, FortranLength lvalue) {
    std::string text(lvalue + 1, '\0');
    int result = kelGetFitsS(*fc, fortranText(name, lname).c_str(), text.data(),
                             env::textLength(lvalue + 1), status);
    if (result) padFortranText(value, text.c_str(), lvalue);
    setFound(found, result);
}

void kel_setfitsi_(const int *fc, const char *name, const int *value, const char *comment,
                   int *status, FortranLength lname, FortranLength lcomment) {
    std::string note = fortranText(comment, lcomment);
    kelSetFitsI(*fc, fortranText(name, lname).c_str(), *value, commentOf(note), status);
}
void kel_setfitsk_(const int *fc, const char *name, const int64_t *value, const char *comment,
                   int *status, FortranLength lname, FortranLength lcomment) {
    std::string note = fortranText(comment, lcomment);
    kelSetFitsK(*fc, fortranText(name, lname).c_str(), *value, commentOf(note), status);
}
void kel_setfitsd_(const int *fc, const char *name, const double *value, const char *comment,
                   int *status, FortranLength lname, FortranLength lcomment) {
    std::string note = fortranText(comment, lcomment);
    kelSetFitsD(*fc, fortranText(name, lname).c_str(), *value, commentOf(note), status);
}
void kel_setfitsl_(const int *fc, const char *name, const int *value, const char *comment,
                   int *status, FortranLength lname, FortranLength lcomment) {
    std::string note = fortranText(comment, lcomment);
    kelSetFitsL(*fc, fortranText(name, lname).c_str(), flagOf(value), commentOf(note), status);
}
void kel_setfitscd_(const int *fc, const char *name, const double value[2], const char *comment,
                    int *status, FortranLength lname, FortranLength lcomment) {
    std::string note = fortranText(comment, lcomment);
    kelSetFitsCD(*fc, fortranText(name, lname).c_str(), value, commentOf(note), status);
}
void kel_setfitss_(const int *fc, const char *name, const char *value, const char *comment,
                   int *status, FortranLength lname, FortranLength lvalue, FortranLength lcomment) {
    std::string note = fortranText(comment, lcomment);
    kelSetFitsS(*fc, fortranText(name, lname).c_str(), fortranText(value, lvalue).c_str(),
                commentOf(note), status);
}

void kel_keymap_(int *map, int *status) {
    *map = kelKeyMap(" ", status);
}

void kel_mapput0i_(const int *map, const char *key, const int *value, const char *comment,
                   int *status, FortranLength lkey, FortranLength lcomment) {
    kelMapPut0I(*map, fortranText(key, lkey).c_str(), *value,
                fortranText(comment, lcomment).c_str(), status);
}
void kel_mapput0k_(const int *map, const char *key, const int64_t *value, const char *comment,
                   int *status, FortranLength lkey, FortranLength lcomment) {
    kelMapPut0K(*map, fortranText(key, lkey).c_str(), *value,
                fortranText(comment, lcomment).c_str(), status);
}
void kel_mapput0d_(const int *map, const char *key, const double *value, const char *comment,
                   int *status, FortranLength lkey, FortranLength lcomment) {
    kelMapPut0D(*map, fortranText(key, lkey).c_str(), *value,
                fortranText(comment, lcomment).c_str(), status);
}
void kel_mapput0l_(const int *map, const char *key, const int *value, const char *comment,
                   int *status, FortranLength lkey, FortranLength lcomment) {
    kelMapPut0L(*map, fortranText(key, lkey).c_str(), flagOf(value),
                fortranText(comment, lcomment).c_str(), status);
}
void kel_mapput0c_(const int *map, const char *key, const char *value, const char *comment,
                   int *status, FortranLength lkey, FortranLength lvalue, FortranLength lcomment) {
    kelMapPut0C(*map, fortranText(key, lkey).c_str(), fortranText(value, lvalue).c_str(),
                fortranText(comment, lcomment).c_str(), status);
}

void kel_mapget0i_(const int *map, const char *key, int *value, int *found, int *status,
                   FortranLength lkey) {
    setFound(found, kelMapGet0I(*map, fortranText(key, lkey).c_str(), value, status));
}
void kel_mapget0k_(const int *map, const char *key, int64_t *value, int *found, int *status,
                   FortranLength lkey) {
    setFound(found, kelMapGet0K(*map, fortranText(key, lkey).c_str(), value, status));
}
void kel_mapget0d_(const int *map, const char *key, double *value, int *found, int *status,
                   FortranLength lkey) {
    setFound(found, kelMapGet0D(*map, fortranText(key, lkey).c_str(), value, status));
}
void kel_mapget0l_(const int *map, const char *key, int *value, int *found, int *status,
                   FortranLength lkey) {
    setFound(found, kelMapGet0L(*map, fortranText(key, lkey).c_str(), value, status));
}
void kel_mapget0c_(const int *map, const char *key, char *value, int *found, int *status,
                   FortranLength lkey, FortranLength lvalue) {
    std::string text(lvalue + 1, '\0');
    int result = kelMapGet0C(*map, fortranText(key, lkey).c_str(), text.data(),
                             env::textLength(lvalue + 1), status);
    if (result) padFortranText(value, text.c_str(), lvalue);
    setFound(found, result);
}
void kel_maphaskey_(const int *map, const char *key, int *found, int *status, FortranLength lkey) {
    setFound(found, kelMapHasKey(*map, fortranText(key, lkey).c_str(), status));
}

void kel_mapput0a_(const int *map, const char *key, const int *object, const char *comment,
                   int *status, FortranLength lkey, FortranLength lcomment) {
    kelMapPut0A(*map, fortranText(key, lkey).c_str(), *object,
                fortranText(comment, lcomment).c_str(), status);
}
void kel_mapget0a_(const int *map, const char *key, int *object, int *found, int *status,
                   FortranLength lkey) {
    setFound(found, kelMapGet0A(*map, fortranText(key, lkey).c_str(), object, status));
}

void kel_mapput1i_(const int *map, const char *key, const int *count, const int *values,
                   const char *comment, int *status, FortranLength lkey, FortranLength lcomment) {
    kelMapPut1I(*map, fortranText(key, lkey).c_str(), *count, values,
                fortranText(comment, lcomment).c_str(), status);
}
void kel_mapput1k_(const int *map, const char *key, const int *count, const int64_t *values,
                   const char *comment, int *status, FortranLength lkey, FortranLength lcomment) {
    kelMapPut1K(*map, fortranText(key, lkey).c_str(), *count, values,
                fortranText(comment, lcomment).c_str(), status);
}
void kel_mapput1d_(const int *map, const char *key, const int *count, const double *values,
                   const char *comment, int *status, FortranLength lkey, FortranLength lcomment) {
    kelMapPut1D(*map, fortranText(key, lkey).c_str(), *count, values,
                fortranText(comment, lcomment).c_str(), status);
}

// The elements of a CHARACTER array, each `lvalues` characters, as the C
// strings kelMapPut1C takes (note 4); a negative count goes on for the C
// function to report.
void kel_mapput1c_(const int *map, const char *key, const int *count, const char *values,
                   const char *comment, int *status, FortranLength lkey, FortranLength lvalues,
                   FortranLength lcomment) {
    if (*status != 0) return;
    std::vector<std::string> texts;
    for (int i = 0; i < *count; ++i)
        texts.push_back(fortranText(values + static_cast<std::size_t>(i) * lvalues, lvalues));
    std::vector<const char *> pointers;
    for (const std::string &text : texts)
        pointers.push_back(text.c_str());
    kelMapPut1C(*map, fortranText(key, lkey).c_str(), *count, pointers.data(),
                fortranText(comment, lcomment).c_str(), status);
}

void kel_mapget1i_(const int *map, const char *key, const int *room, int *count, int *values,
                   int *found, int *status, FortranLength lkey) {
    setFound(found,
             kelMapGet1I(*map, fortranText(key, lkey).c_str(), *room, count, values, status));
}
void kel_mapget1k_(const int *map, const char *key, const int *room, int *count, int64_t *values,
                   int *found, int *status, FortranLength lkey) {
    setFound(found,
             kelMapGet1K(*map, fortranText(key, lkey).c_str(), *room, count, values, status));
}
void kel_mapget1d_(const int *map, const char *key, const int *room, int *count, double *values,
                   int *found, int *status, FortranLength lkey) {
    setFound(found,
             kelMapGet1D(*map, fortranText(key, lkey).c_str(), *room, count, values, status));
}

void kel_mapsize_(const int *map, int *size, int *status) {
    int got = kelMapSize(*map, status);
    if (*status == 0) *size = got;
}
void kel_mapkey_(const int *map, const int *index, char *key, int *status, FortranLength lkey) {
    char found[201] = "";
    kelMapKey(*map, *index, found, status);
    if (*status == 0) padFortranText(key, found, lkey);
}
void kel_maplength_(const int *map, const char *key, int *length, int *status, FortranLength lkey) {
    int got = kelMapLength(*map, fortranText(key, lkey).c_str(), status);
    if (*status == 0) *length = got;
}
void kel_maptype_(const int *map, const char *key, int *type, int *status, FortranLength lkey) {
    int got = kelMapType(*map, fortranText(key, lkey).c_str(), status);
    if (*status == 0) *type = got;
}

} // extern "C"
