/*
 * fyr: FITS files to and from the environment's objects -- the C binding.
 *
 * Every function returns nothing and takes an inherited status last: when
 * *status is not 0 on entry the function does nothing and returns it
 * unchanged (fyrClose excepted: it closes the file whatever the status and
 * keeps the caller's status). Every failure leaves a report with the error
 * service and a non-zero *status, normally FYR__ERROR.
 *
 * Files are CFITSIO fitsfile pointers; a null pointer means no file. Texts
 * are C strings; a null or empty string counts as one blank. Objects of the
 * Kel object library are passed as pointers (kelI2P of an identifier).
 * Functions that take objects check the object library's own status
 * (*kelGetStatusPtr()) before they call their routine: when it is set they
 * return without calling it and without writing *status further.
 *
 * The services' functions named here by their short names (kelI2P,
 * flushErrors) are declared as fyrenv_kelI2P, fyrenv_flushErrors ...;
 * the short names exist only for a program that defines
 * FYRENV_SHORT_NAMES before its first include (fyrenv/names.h).
 *
 * Threads: any thread may call these functions, the object library
 * (fyrenv/kel.h) and the error service (fyrenv/errors.h) at any time.
 *   Per thread: the error service's pending reports, marks, contexts and
 *     message tokens (the reports of a call stay with the calling thread,
 *     to be flushed or annulled there); the product that fyrPcadc
 *     remembers from a primary HDU; the object library's status
 *     (*kelGetStatusPtr(), so one thread's failure does not stop another
 *     thread's calls) and its object contexts.
 *   Shared, and guarded: the objects themselves (any thread may use any
 *     object; each call of the object library is whole), CFITSIO's unit
 *     table, the message filter and the output of messages and reports.
 *   In parallel: calls on different files. A function that takes a
 *     fitsfile (fyrClose too) holds the lock of that file for its whole
 *     call, one lock for all the handles that CFITSIO shares for one file
 *     (a file opened twice in a process is one file to CFITSIO: the
 *     handles' Fptr), so calls on one file, through any of its handles,
 *     run one after another, and calls on different files at once.
 *     fyrOpen, fyrNew and fyrClean take no lock of their own and run at
 *     once with anything. The object library copies column data without
 *     its own lock, so tables of different threads fill at once too.
 *   Serialised for a short step (the global lock of fyrenv/bridge.h): the
 *     common area through which fyrWhisr hands its file to the history
 *     echo, for each record's lines; a listing of fyrShowHeader, so that
 *     listings come out whole, one after another; and the checksum that
 *     fyrFt2bt writes, which CFITSIO dates through gmtime, one buffer for
 *     the process. CFITSIO's unit table changes under the unit allocator's
 *     own lock, each service and object under its own.
 *   Serialised for the whole call: fyrAssoc, fyrCreat and fyrScadc. They
 *     find their file through the parameter service and open it
 *     themselves, so there is no file to lock before, and fyrAssoc and
 *     fyrCreat may ask the user on the terminal, a dialogue that must not
 *     mix with another thread's.
 *   The caller's part: a fitsfile must not be used by another thread with
 *     CFITSIO directly during a call on it; an object that a call changes
 *     (the FitsChan of fyrHd2fc or fyrClean, ...) must not be used by
 *     another thread meanwhile, since such a call is many calls of the
 *     object library. Opening a file again while another thread works on
 *     it through a handle it has (CFITSIO then shares the file and moves
 *     it to the HDU the name asks for) is not kept apart from that work:
 *     open every handle of one file before threads share them. Nor are
 *     two creations of one file at once (fyrNew, fyrCreat).
 *   Not guarded by fyr: CFITSIO's error-message stack, which is one for the
 *     process. The CFITSIO messages in a failed call's reports are whole
 *     only while no other thread uses CFITSIO at the same time, through
 *     fyr, directly or through the object library's tables (kelFitsTable
 *     and kelGetTableHeader mark and clear that stack around CFITSIO
 *     calls).
 * A fitsfile that the caller opened with CFITSIO itself is given a unit in
 * CFITSIO's unit table for the call alone, and the unit goes back when the
 * call ends; one that already had a unit keeps it.
 *
 * No function throws or aborts: running out of memory is a report and
 * FYR__ERROR like any other failure.
 *
 * Writing: every function that writes (fyrFc2hd, fyrWhisr, fyrPcadc,
 * fyrScadc, fyrFt2bt, and fyr_wprov of the Fortran binding) leaves the file
 * as it was, with FYR__ERROR and one report, when it cannot write:
 *   a file open read-only ("... The FITS file F is open read-only, so
 *     nothing is written to it.");
 *   a header that must grow, or a table to append, on a disk without the
 *     room for it: the room is reserved before the first write ("... There
 *     is no room on the disk for the N bytes that F must grow by; it is
 *     left as it was."). fyrClose flushes a file and checks that it
 *     reached the disk before it reports success.
 * fyrAssoc for UPDATE and fyrScadc refuse a name that makes CFITSIO open a
 * copy of the file in memory (a filter or a row or column selection, as
 * "out.fits[EVENTS][col A]"), whose writes would never reach the disk.
 *
 * Two writers: fyrOpen for UPDATE, fyrAssoc for UPDATE, fyrNew, fyrCreat
 * and fyrScadc take an advisory write lock on the disk file (an
 * open-file-description lock, fcntl F_OFD_SETLK, never waited for), held
 * until fyrClose (fyrScadc: until it returns). While another process holds
 * it, they fail with FYR__ERROR and "... Another process is writing the
 * FITS file F, so it is not opened for writing." (fyrNew's overwrite:
 * "Error creating the FITS file F: another process is writing D, so it is
 * not replaced."). Readers take no lock and are never held up. Opening a
 * file again in the process that writes it works, through CFITSIO's
 * shared handle; closing some other descriptor of the file does not drop
 * the lock. A second handle on the same file under another name is refused
 * as another process would be. A file closed with CFITSIO's own close
 * keeps its lock until the process ends.
 *
 * Damaged files: before CFITSIO reads the header of an HDU that a function
 * moves to (fyrShowHeader of all HDUs, the search by name of fyrBt2ft and
 * fyrFt2bt, and fyrOpen of a name that chooses an extension or a filter),
 * the function reads its raw cards and refuses an HDU that CFITSIO cannot
 * read safely: one with a TTYPEn value of unquoted text of 70 characters or
 * more (CFITSIO would overrun its column-name field) or a header that the
 * end of the file cuts inside a block. A listing ends before such an HDU;
 * a search or an open fails with FYR__ERROR and the FITSIO error chain,
 * whose messages name the HDU (CFITSIO status NO_QUOTE or NO_END).
 */
#ifndef FYR_H
#define FYR_H

#include <fitsio.h>
#include <fyr_version.h>
#include <fyrenv/errors.h>
#include <fyrenv/kel.h>
#include <fyrenv/params.h>
#include <fyrenv/vox.h>

#ifdef __cplusplus
extern "C" {
#endif

#define FYR__NOLUN (-999)       /* unit value meaning no file */
#define FYR__MXPTH 255          /* length of path buffers */
#define FYR__HEDLEN 80          /* length of a FITS header card */
#define FYR__FITSOK 0           /* CFITSIO success status */
#define FYR__ERROR ERR__GENERAL /* general error status set with every report */

/* The version of the library the program runs with, "MAJOR.MINOR.PATCH"
 * (FYR_VERSION_STRING is the version of the headers it was built with). */
const char *fyrVersion(void);

/* Opens the existing file `path` for `mode` "READ" or "UPDATE" (case and
 * blanks do not matter; only the start counts). A file name without an
 * extension gets ".fit", placed before any CFITSIO extended-syntax suffix:
 * "m31[2]" opens "m31.fit[2]". Returns the file in *fptr (null on failure)
 * and CFITSIO's blocking factor in *blockf. UPDATE takes the write lock
 * (see Two writers above). */
void fyrOpen(const char *path, const char *mode, fitsfile **fptr, int *blockf, int *status);

/* Creates the file `path` (completed as for fyrOpen) with an empty primary
 * HDU (SIMPLE, BITPIX 8, NAXIS 0, EXTEND), replacing an existing regular
 * file of that name when `ovrwrt` is non-zero. The old file is not removed
 * at once: it is moved aside to NAME.fyr-old-XXXXXX (six random
 * characters) in its folder, put back when the create fails, and removed by
 * fyrClose of the new file once that has been flushed and checked; the new
 * file then gets its permission bits. After a crash before that close it
 * is found beside the new file; after a failed close it is kept and named
 * in a report. `blockf` is not used: CFITSIO no longer blocks records.
 * Returns the file, open for writing and locked (see Two writers above), in
 * *fptr. */
void fyrNew(const char *path, int blockf, int ovrwrt, fitsfile **fptr, int *status);

/* Closes *fptr and sets it to null; a null *fptr does nothing. Runs
 * whatever *status holds: a non-zero entry status and the reports already
 * pending survive, and close failures are reported behind them. A file
 * open for writing is flushed and checked against the disk first (a full
 * disk is a failed close); then its write lock ends and the old file of an
 * overwrite by fyrNew is removed (kept after a failed close, with "The
 * file it replaces is kept as OLD."). */
void fyrClose(fitsfile **fptr, int *status);

/* Opens, for `mode` as fyrOpen does, an existing file named by the
 * parameter `param` of the parameter service (<fyrenv/params.h>). When the
 * open fails the reports are shown, the parameter is cancelled and the
 * user is asked again, until a file is open or the user gives the null
 * answer (*status PARAM__NULL) or the abort answer (PARAM__ABORT); either
 * leaves exactly one report. The user is asked only on a terminal: without
 * one, a failed open ends the call with its own status and reports, and a
 * parameter with no value ends it with PARAM__NOVALUE and the service's
 * report; standard input is never read. Returns the file in *fptr (null on
 * failure) and the blocking factor in *blockf. For UPDATE, a name that
 * opens a copy in memory is refused as a failed attempt. It holds the
 * global lock throughout (see Threads), also while the user is asked. */
void fyrAssoc(const char *param, const char *mode, fitsfile **fptr, int *blockf, int *status);

/* Creates, as fyrNew does, a new file named by the parameter `param`,
 * asking again as fyrAssoc does when the creation fails (a file that exists
 * while `ovrwrt` is 0, a folder that does not exist ...). Returns the file,
 * open for writing, in *fptr. */
void fyrCreat(const char *param, int blockf, int ovrwrt, fitsfile **fptr, int *status);

/* Replaces the cards of `fc` with the header cards of the current HDU of
 * `fptr`, in order, without END; the first card becomes current. Cards that
 * cannot be read or stored are left out and shown to the user as one
 * warning; the call still succeeds. */
void fyrHd2fc(fitsfile *fptr, KelFitsChan *fc, int *status);

/* Writes the cards of `fc`, in order and without any END card, at the end
 * of the current header of `fptr`, first deleting the header's cards when
 * `clear` is non-zero. Cards that CFITSIO refuses are passed over. */
void fyrFc2hd(KelFitsChan *fc, int clear, fitsfile *fptr, int *status);

/* Removes from `fc` the cards that objects can be read from (world
 * coordinate descriptions with their distortions), SIMPLE, BITPIX, EXTEND,
 * NAXIS and NAXISn, CHECKSUM and DATASUM, and the random-groups GROUPS,
 * PCOUNT, GCOUNT, PTYPEn, PSCALn and PZEROn. Observation metadata (DATE-OBS, MJD-OBS,
 * TIMESYS, OBSGEO-X, ...) and any card of a description whose value cannot
 * be read stay; README.md lists what goes. */
void fyrClean(KelFitsChan *fc, int *status);

/* Lists to the user the header cards of the current HDU of `fptr`, or of
 * all its HDUs when `all` is non-zero; the current HDU stays current. */
void fyrShowHeader(fitsfile *fptr, int all, int *status);

/* Writes the history of the open dataset `dataset` (an identifier of the
 * dataset history service) at the end of the current header of `fptr` as
 * HISTORY cards: a blank card, when the history was created, its update
 * mode and number of records, a blank card, and for each record its date,
 * application, user, host, width and dataset reference, a HISTORY card
 * without text, the record's own lines and a blank card. Every line is
 * written whole, on further HISTORY cards when it is longer than one, with
 * each byte outside printable ASCII shown as \xNN. */
void fyrWhisr(int dataset, fitsfile *fptr, int *status);

/* Writes the provenance `prov` (null: none, nothing is written) at the end
 * of the current header of `fptr`, which must be open for update: under a
 * heading card "/ Provenance:", for each dataset n of it (0 the dataset
 * itself, then its ancestors) PRVPn (path), PRVIn (direct parents), PRVDn
 * (creation date), PRVCn (creator software), PRVMn (further information,
 * only when there is some) and a blank card; long values as CFITSIO long
 * strings. Fails with FYR__ERROR, before any card of it is written, for a
 * provenance of more than 10000 datasets or a dataset whose ID has more
 * than four characters; a failed CFITSIO write gives the FITSIO error
 * chain. */
void fyrWprov(VoxProvenance *prov, fitsfile *fptr, int *status);

/* Writes the provenance headers of the CADC archive for `prov` (null: none)
 * at the end of the current header of `fptr`, which must be open for
 * update: PRVCNT and PRV1... (file names of the direct parents), OBSCNT and
 * OBS1... (the distinct OBSIDSS texts of the root ancestors), FILEID (the
 * file's name after its last "/", without CFITSIO's extended syntax: "a.fits"
 * for a.fits[EVENTS]) and a blank card. In the primary HDU, PRODUCT must be there and is remembered
 * (by the calling thread, for its own later calls); an extension gets
 * PRODUCT as that product, "_" and its EXTNAME in lower case, and fails
 * without a primary HDU's PRODUCT remembered. */
void fyrPcadc(VoxProvenance *prov, fitsfile *fptr, int *status);

/* fyrPcadc on the file that the parameter `param` names: its current value
 * (<fyrenv/params.h>), used as it is, without ".fit" added. The file is
 * opened for update, the HDU that the name chooses ("out.fits[2]") or else
 * the primary HDU receives the cards, and the file is closed again whatever
 * happened, through fyrClose's checked close. A name that opens a copy in
 * memory, and a file another process is writing, are refused. A parameter
 * without a value fails with the parameter service's status and report;
 * nothing is asked. */
void fyrScadc(VoxProvenance *prov, const char *param, int *status);

/* Reads the binary-table extension of `fptr` whose EXTNAME is `extnam` and
 * whose EXTVER is `extver` (0: any) into a new FitsTable, returned in
 * *table, which the caller annuls (kelAnnul(kelP2I(*table, ...))). Its
 * header is the extension's less TSCALn and TZEROn; its columns hold the
 * scaled values (a scaled float column as doubles; TNULLn of a scaled
 * integer column in the values held), floats and doubles bit for bit,
 * undefined ones as the most negative finite value of their type. A column
 * of a type a table does not hold (K, L, X, C, M, variable-length arrays)
 * is a failure that names it. No such extension is no error: *table is null and
 * *status 0 -- unless the search was stopped short by an HDU that CFITSIO
 * cannot read, which is a failure. The current HDU is the same on return. `extlevel` is not used.
 * When the object library's status is set, nothing is done and neither
 * *status nor *table is written. */
void fyrBt2ft(fitsfile *fptr, const char *extnam, int extver, int extlevel, KelFitsTable **table,
              int *status);

/* Appends `table` to `fptr` as a new binary-table extension named
 * `extnam`, with CHECKSUM and DATASUM; its header is the table's
 * (kelGetTableHeader) with one EXTNAME card. An extension of that name and
 * the version of the table's EXTVER (1 without one) must not exist, except
 * "WCS-TAB" with version `kelver`, which is taken as written and only gets
 * fresh checksums. With `mkchdu` non-zero the new (or accepted) extension
 * is current on return, otherwise the HDU current on entry. Nothing is
 * appended to a file holding an HDU that CFITSIO cannot read: that is a
 * failure, and the file is left as it was. Undefined float
 * and double elements are written as -3.2326822e+38 and
 * -1.7078084781191998e+308. */
void fyrFt2bt(KelFitsTable *table, fitsfile *fptr, const char *extnam, int kelver, int mkchdu,
              int *status);

#ifdef __cplusplus
}
#endif
#endif
