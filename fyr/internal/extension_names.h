// A record of the EXTNAME and EXTVER of every HDU of an open file, so that
// a program appending table after table checks each new name without
// CFITSIO's search by name, which reads every header of the file again on
// every call (fits_movnam_hdu).
//
// The record is filled by one walk through the file after a full search,
// and updated by fyr's own appends. It is trusted only while nothing else
// can have changed a name since fyr's last call on the file left it:
// - the handle is the only one on the file's CFITSIO state, and still on
//   the HDU that call left current, with CFITSIO's keyword position where
//   that call left it: at the end of the header, where a move to any HDU
//   (and an open) never leaves it, as each starts at the header's first
//   card. So a caller that moved to another HDU to rename it, and back,
//   ends the trust;
// - CFITSIO knows the same HDUs, each starting where it did (an HDU
//   deleted, inserted or grown changes that);
// and the name of the current HDU, which a caller can change without a
// move, is read again on each use. Otherwise the caller runs the full
// search and fills the record anew.
//
// The records of all files live in one table under one lock, keyed by the
// handle; a close through fyr (fitsio_units.h) forgets the handle's, and a
// handle closed by CFITSIO alone and opened again at the same address is
// not trusted, by the keyword position above.
#ifndef FYR_EXTENSION_NAMES_H
#define FYR_EXTENSION_NAMES_H

#include <fitsio.h>

#include <string>

namespace fyr {

// The number of the first HDU that fits_movnam_hdu(file, hdutype, extname,
// extver) would find, as the record has it: 0 when there is none, -1 when
// the file has no record that can be trusted (the full search must be
// made; the record, if any, is forgotten). May read the current HDU's
// header; moves no HDU.
int recordedExtension(fitsfile *file, int hdutype, const std::string &extname, int extver);

// The number of HDUs in the record of `file`, 0 when it has none.
int recordedHdus(fitsfile *file);

// Fills the record of `file` after a search by name that passed every HDU
// and met the end of the file: reads the name of each HDU CFITSIO knows.
// The current HDU stays current. Nothing is recorded when a move fails.
void recordExtensions(fitsfile *file);

// Adds the current HDU, which fyr has just appended as the last HDU of the
// file, to its record.
void recordAppendedExtension(fitsfile *file);

// Notes, at the end of a call that changed no name but those it recorded,
// the state in which it leaves the file (see above); sets CFITSIO's
// keyword position to the end of the current header.
void recordFileAsLeft(fitsfile *file);

// Forgets the record of `file`: after a failure that may have left it
// other than recorded, and before the file is closed.
void forgetExtensions(fitsfile *file);

} // namespace fyr

#endif
