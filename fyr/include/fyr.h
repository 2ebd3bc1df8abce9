/*
 * fyr: FITS files to and from the environment's objects -- the C binding.
 *
 * Each function below has a block of the same shape, which is also its
 * manual page (fyrOpen(3) ...):
 *   Given:              arguments read, not changed
 *   Returned:           arguments written (through a pointer)
 *   Given and returned: arguments read and written
 *   Status:             the values *status can have on return
 *   Reports:            the reports a call can leave, as their texts read;
 *                       ^F, ^N ... stand for the file name, a number ...
 *   Notes:              what the call does that is not plain from the above
 * Reports begin with the routine of the Fortran binding that made them
 * ("FYR_OPEN: ..."); where a text is given without it, it has none.
 *
 * Status: every function returns nothing and takes an inherited status
 * last: when *status is not 0 on entry the function does nothing and
 * returns it unchanged (fyrClose excepted: it closes the file whatever the
 * status and keeps the caller's status), except that a file or table it
 * returns is set to null (*fptr, *table) and fyrOpen's and fyrAssoc's
 * *blockf to 0. Every failure leaves at least one
 * report with the error service (fyrenv/errors.h) and a non-zero *status:
 * FYR__ERROR unless the block says otherwise.
 *
 * Files are CFITSIO fitsfile pointers; a null pointer means no file. Texts
 * are C strings; a null or empty string counts as one blank. Objects of the
 * Kel object library are passed as pointers (kelI2P of an identifier), or,
 * to the twins whose names end in "Id" (fyrHd2fcId ...), as the
 * identifiers themselves. Identifiers are the main way to hold objects:
 * the object library (fyrenv/kel.h) and the Fortran binding take nothing
 * else, so a program that calls the twins holds every object one way and
 * never converts; the pointer functions stay for programs that hold
 * pointers.
 * Functions that take objects check the object library's own status
 * (*kelGetStatusPtr()) before they call their routine (fyrScadc excepted,
 * see its note): when it is set they return without calling it and without
 * writing *status further.
 *
 * The services' functions named here by their short names (kelI2P,
 * flushErrors) are declared as fyrenv_kelI2P, fyrenv_flushErrors ...;
 * the short names exist only for a program that defines
 * FYRENV_SHORT_NAMES before its first include (fyrenv/names.h).
 *
 * The Fortran binding (fyr_open_, fyr_hdate_ ... and the error service's
 * pendingerrortext_) reads each character argument's hidden length, the
 * value passed after all the listed arguments, as a size_t, as gfortran 8
 * and later pass it. A C program that calls those entries directly passes
 * size_t lengths (int before: the same on x86-64, where both take a
 * register or an 8-byte stack slot, but undefined, and wrong where lengths
 * travel in 4-byte slots or on big-endian machines); so does a
 * HistoryCallback of fyrenv/history.h. The functions of this header take
 * C strings and need none of it.
 *
 * Threads: any thread may call these functions, the object library
 * (fyrenv/kel.h) and the error service (fyrenv/errors.h) at any time.
 * This section is the whole account of threads for fyr and its services;
 * the services' headers refer to it as "Threads in fyr.h".
 *   Per thread: the error service's pending reports, marks, contexts and
 *     message tokens (the reports of a call stay with the calling thread,
 *     to be flushed or annulled there); the object library's status
 *     (*kelGetStatusPtr(), so one thread's failure does not stop another
 *     thread's calls) and its object contexts.
 *   Shared, and guarded: the objects themselves (any thread may use any
 *     object; each call of the object library is whole, under the locks of
 *     the objects it works on, so calls on different objects run at once;
 *     and each function here that works on an object through many calls
 *     of the object library holds it for its whole call with kelLock:
 *     fyrClean, fyrFc2hd and fyrHd2fc their FitsChan, fyrFt2bt its
 *     table, so fyrFc2hd beside fyrClean on one channel writes it as it
 *     was before the clean or after, never half cleaned), CFITSIO's unit
 *     table, the message filter and the output of messages and reports;
 *     the product that fyrPcadc remembers from a primary HDU, one for the
 *     process under a lock of its own (threads that write products at
 *     once order each primary HDU's call and its extensions' themselves).
 *   In parallel: calls on different files. A function that takes a
 *     fitsfile (fyrClose too) holds the lock of that file for its whole
 *     call, one lock for all the handles that CFITSIO shares for one file
 *     (a file opened twice in one mode in a process is one file to
 *     CFITSIO: the handles share one file structure; see One mode per
 *     file), so calls on one file, through any of its handles, run one
 *     after another, and calls on different files at once.
 *     fyrOpen, fyrNew and fyrClean take no lock of their own and run at
 *     once with anything. The object library copies column data without
 *     its own lock, so tables of different threads fill at once too, and
 *     each thread keeps the column storage it frees (up to 64 MiB of
 *     blocks of 64 KiB or more, freed when the thread ends) for its next
 *     columns of about that size: a thread doing file after file reuses
 *     memory already present rather than taking fresh pages from the
 *     kernel, whose memory map is one for all threads of the process.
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
 *     CFITSIO directly during a call on it; a program's own run of object
 *     library calls that must not be interleaved with another thread's
 *     holds the object itself (kelLock, kelUnlock). Opening a file again
 *     while another thread works on it through a handle it has (CFITSIO
 *     then shares the file and moves it to the HDU the name asks for) is
 *     not kept apart from that work: open every handle of one file before
 *     threads share them. Nor are two creations of one file at once
 *     (fyrNew, fyrCreat).
 *   CFITSIO's error-message stack, which is one for the process: a failed
 *     call's FITSIO error chain carries CFITSIO's messages only when they
 *     can be known to be its own, that is when no other call of fyr was
 *     inside CFITSIO at any moment while it ran. Otherwise the chain gives
 *     CFITSIO's text for the call's own status and then "CFITSIO's
 *     messages are left out: another call was inside CFITSIO at the same
 *     time.", and the messages are dropped. A program's own CFITSIO calls
 *     (directly, or through the object library's tables: kelFitsTable and
 *     kelGetTableHeader mark and clear that stack around theirs) are not
 *     counted: while another thread makes them, a chain may still carry
 *     their messages.
 * A fitsfile that the caller opened with CFITSIO itself is given a unit in
 * CFITSIO's unit table for the call alone, and the unit goes back when the
 * call ends; one that already had a unit keeps it.
 *
 * No function throws or aborts: running out of memory is a report and
 * FYR__ERROR like any other failure (see the common reports above).
 *
 * Reports common to the functions that take a fitsfile (given, or the
 * *fptr of fyrClose), made before their routine runs and only while
 * *status is 0:
 *   "Failed to export a fitsfile pointer" -- CFITSIO's unit table has no
 *     room for the file; the routine does not run.
 * and, by the routine, for a null fitsfile where a file is needed (^ROUTINE
 * the routine of the Fortran binding: FYR_HD2FC for fyrHd2fc ...):
 *   "^ROUTINE: No FITS file is open under unit -999."
 * and to the functions that return a file (fyrOpen, fyrNew, fyrAssoc,
 * fyrCreat):
 *   "Failed to import a fitsfile pointer" -- the routine opened a file
 *     whose handle cannot be had; *fptr is null.
 * and to those that open or create a file (fyrOpen, fyrNew, and through
 * them fyrAssoc and fyrCreat), when the CFITSIO loaded at run time has
 * another major or minor version than the one fyr was built against
 * (fyr reads parts of CFITSIO's file structure as that version lays it
 * out); nothing is opened, FYR__ERROR:
 *   "^ROUTINE: fyr was built against CFITSIO ^BUILT, but CFITSIO ^LOADED
 *     is loaded; rebuild fyr against the CFITSIO it runs with."
 * and to every function, for what no routine expects: "^ROUTINE: ran out
 * of memory.", "^ROUTINE: failed unexpectedly: WHAT." or "^ROUTINE: failed
 * unexpectedly.", where ^ROUTINE is the routine (FYR_OPEN) or, outside it,
 * the C function (fyrOpen); FYR__ERROR.
 *
 * Writing: every function that writes (fyrFc2hd, fyrWhisr, fyrWprov,
 * fyrPcadc, fyrScadc, fyrFt2bt) leaves the file as it was, with FYR__ERROR
 * and the report below (followed by the function's own closing report,
 * where its block names one), when it cannot write:
 *   a file open read-only ("... The FITS file F is open read-only, so
 *     nothing is written to it.");
 *   a header that must grow, or a table to append, on a disk without the
 *     room for it: the room is reserved before the first write ("... There
 *     is no room on the disk for the N bytes that F must grow by; it is
 *     left as it was."). fyrClose flushes a file and checks that it
 *     reached the disk before it reports success.
 * fyrOpen and fyrAssoc for UPDATE and fyrScadc refuse a name that makes
 * CFITSIO open a copy of the file in memory (a filter or a row or column
 * selection, as "out.fits[EVENTS][col A]"), whose writes would never reach
 * the disk. An open for UPDATE by a name that chooses an HDU reads the
 * headers before it without writing: CFITSIO rewrites the fill bytes of
 * each HDU that a file open for writing leaves, which would change what
 * their DATASUM covers; only the HDU the caller writes (and HDUs it moves
 * to later through the file) can change.
 *
 * Two writers: fyrOpen for UPDATE, fyrAssoc for UPDATE, fyrNew, fyrCreat
 * and fyrScadc take an advisory write lock on the disk file (an
 * open-file-description lock, fcntl F_OFD_SETLK, never waited for), held
 * until fyrClose (fyrScadc: until it returns); a compressed file that
 * fyrNew makes ("x.fits.gz", written at its close) is locked too. While
 * another process holds it, they fail with FYR__ERROR and "... Another
 * process is writing the FITS file F, so it is not opened for writing."
 * (fyrNew's overwrite: "Error creating the FITS file F: another process is
 * writing D, so it is not replaced."). Readers take no lock and are never
 * held up by another process. Opening a file again for UPDATE in the
 * process that writes it works, through CFITSIO's shared handle; closing
 * some other descriptor of the file does not drop the lock. A second
 * handle on the same file under another name is refused as another
 * process would be. fyrClose unlocks before it closes the lock's
 * descriptor, so a child made by fork that never touches the file keeps no
 * lock. A file closed with CFITSIO's own close keeps its lock until the
 * process ends.
 *
 * One mode per file in a process: CFITSIO shares its buffers only between
 * handles open for writing, so a READ handle beside an UPDATE handle of
 * one file would read from the disk what the writer's buffers have moved
 * (a grown header shifts the data behind it), with status 0. fyrOpen and
 * fyrAssoc therefore refuse READ of a file that the process holds for
 * writing (fyrOpen or fyrAssoc for UPDATE, fyrNew, fyrCreat), and UPDATE
 * (fyrScadc too) of one it holds for reading, under any name of the file,
 * with FYR__ERROR and "... The FITS file F is open for writing in this
 * process, so it is not opened for reading." or "... The FITS file F is
 * open for reading in this process, so it is not opened for writing.";
 * close the other handle first. Files opened with CFITSIO's own open are
 * not known to fyr.
 *
 * Names are fixed at the open: a relative name and a change of the
 * current folder before fyrClose do not make the close check, change or
 * remove another folder's file.
 *
 * CFITSIO's close: fits_close_file works on fyr's handles, but does not
 * give back their unit or their lock. After it, the old file that an
 * overwrite by fyrNew kept aside is removed by the next fyrOpen, fyrNew or
 * fyrClose (any file); the new file has had the old one's permission bits
 * since its create. A new file still open when the process exits normally
 * is flushed and checked at the exit, and its old file then removed.
 *
 * Damaged files: before CFITSIO reads the header of an HDU that a function
 * moves to (fyrShowHeader of all HDUs, the search by name of fyrBt2ft and
 * fyrFt2bt, the move of fyrBthdu, and fyrOpen of a name that chooses an extension or a filter),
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

/* fyrVersion: the version of the library the program runs with.
 *
 * Returned (function value):
 *   "MAJOR.MINOR.PATCH", a static string. FYR_VERSION_STRING
 *   (fyr_version.h) is the version of the headers the program was built
 *   with. Cannot fail; takes no status.
 */
const char *fyrVersion(void);

/* fyrOpen: opens an existing FITS file for reading or update.
 *
 * Given:
 *   path    the file, with optional CFITSIO extended syntax. A file name
 *           without an extension gets ".fit", placed before any extended
 *           syntax: "m31[2]" opens "m31.fit[2]"; but when there is no such
 *           file (nor a compressed one CFITSIO opens for it) and the name
 *           itself is a file, that file is opened ("rawdata",
 *           "file://rawdata"). The root name "-"
 *           (standard input) is kept as it is.
 *   mode    "READ" or "UPDATE": case and blanks do not matter and only the
 *           start counts ("READONLY", "Read Only", "UPDATES"); READ is
 *           tested first.
 * Returned:
 *   fptr    the open file; null on any failure
 *   blockf  CFITSIO's blocking factor, 1; 0 on failure
 * Given and returned:
 *   status  inherited status
 * Status:
 *   0, or FYR__ERROR.
 * Reports:
 *   "FYR_OPEN: Zero-length path supplied for the FITS file to open."
 *   "FYR_OPEN: Illegal mode '^M' supplied: must be 'READ' or 'UPDATE'."
 *   "FYR_OPEN: The FITS file name supplied would have ^N characters; at
 *     most 255 are allowed." (the name as completed)
 *   "FYR_OPEN: Another process is writing the FITS file ^F, so it is not
 *     opened for writing." (UPDATE; see Two writers)
 *   "FYR_OPEN: The FITS file ^F is open for writing in this process, so it
 *     is not opened for reading." (READ) and "FYR_OPEN: The FITS file ^F is
 *     open for reading in this process, so it is not opened for writing."
 *     (UPDATE; see One mode per file)
 *   "FYR_OPEN: The FITS file name ^F selects a copy of the file in memory,
 *     so nothing written would reach the disk." (UPDATE; see Writing)
 *   "WARNING: An earlier write of ^D did not finish; the file it replaced
 *     is kept as ^OLD." (UPDATE; shown at once, status 0: see fyrNew's
 *     note 5)
 *   "FTOPEN: Error opening FITS file ^F.   Error was:" followed by one
 *     report per message that CFITSIO left, oldest first (or CFITSIO's
 *     text for its status; with other calls inside CFITSIO meanwhile, that
 *     text and the note of Threads above) -- the FITSIO error chain, as
 *     for every CFITSIO failure below.
 * Notes:
 *   1. A blank path is reported before the mode is looked at: a blank
 *      path with an illegal mode gives only the zero-length report.
 *   2. After a failure nothing stays open.
 *   3. A name that makes CFITSIO move beyond the primary HDU as it opens
 *      (an extension, a filter, a binning) has the headers of its disk file
 *      checked first (see Damaged files).
 *   4. UPDATE takes the write lock (see Two writers), before the open and
 *      again after it when another process took it meanwhile; READ takes
 *      no lock. Within the process a file is open in one mode at a time
 *      (see One mode per file).
 *   5. An open for UPDATE by a name that chooses an HDU changes no other
 *      HDU (see Writing).
 */
void fyrOpen(const char *path, const char *mode, fitsfile **fptr, int *blockf, int *status);

/* fyrNew: creates a new FITS file with an empty primary HDU.
 *
 * Given:
 *   path    the file, completed as for fyrOpen. A leading "!" asks, as in
 *           CFITSIO, for an existing file to be replaced (like `ovrwrt`); a
 *           template in parentheses and a compression in square brackets
 *           are read as CFITSIO's create reads them: "image (1).fits" is
 *           the file "image " made from the template "1".
 *   blockf  not used: CFITSIO no longer blocks records
 *   ovrwrt  non-zero: replace an existing regular file of that name
 * Returned:
 *   fptr    the new file, open for writing and locked (see Two writers),
 *           its primary HDU current: SIMPLE = T, BITPIX = 8, NAXIS = 0,
 *           EXTEND = T, no data; null on any failure
 * Given and returned:
 *   status  inherited status
 * Status:
 *   0, or FYR__ERROR.
 * Reports:
 *   "FYR_NEW: Zero-length path supplied for new FITS file."
 *   "FYR_NEW: The FITS file name supplied would have ^N characters; at
 *     most 255 are allowed."
 *   "Error creating the FITS file ^F  because it already exists." (the
 *     file exists and is not replaced; CFITSIO's own messages about it are
 *     cleared)
 *   "FTINIT: Error creating the output FITS file ^F.   Error was:" and the
 *     FITSIO error chain, for any other failed create; followed by
 *     "FYR_NEW: CFITSIO reads ^F as ^WHAT; nothing was created or
 *     removed." for a name whose template or compression CFITSIO cannot
 *     make (note 2)
 *   "Error creating the FITS file ^F: ^DISK is ^KIND, not a regular file,
 *     so it is not replaced." (^KIND: "a directory", "a symbolic link" or
 *     "a special file"; without `ovrwrt`, for a symbolic link to nothing)
 *   "Error creating the FITS file ^F: another process is writing ^DISK, so
 *     it is not replaced."
 *   "FYR_NEW: Another process is writing the FITS file ^F, so it is not
 *     opened for writing." (another process locked the new file first)
 *   "WARNING: An earlier write of ^D did not finish; the file it replaced
 *     is kept as ^OLD." (shown at once, status 0: note 5)
 * Notes:
 *   1. Only the disk file that the create makes is replaced, and only a
 *      regular file; names that no disk file stands behind (standard
 *      output "-", "mem://") replace nothing. A symbolic link is never
 *      followed: with `ovrwrt` it is refused, and without it a link to
 *      nothing is refused alike (a link to a file is an existing file).
 *   2. A template or a compression is tried first on a file in memory;
 *      when CFITSIO cannot make that, nothing on disk changes.
 *   3. The old file is not removed at once: it is moved aside to
 *      NAME.fyr-old-XXXXXX (six random characters), or, when that name
 *      cannot be made, to .fyr-old-XXXXXX in the same folder. It is put
 *      back when the create fails, and removed by fyrClose of the new file
 *      once that has been flushed and checked; the new file has the old
 *      one's permission bits from its create. A new file closed by
 *      CFITSIO's own close, or still open at a normal exit, leaves no old
 *      file either (see CFITSIO's close). After a crash before that close
 *      it is found beside the new file; after a failed close it is kept and
 *      named in a report. When it cannot be moved aside at all (no
 *      permission), the create goes ahead and reports the existing file.
 *   4. After any failure no file stays open; a file that the create made
 *      before it failed is removed.
 *   5. Leftovers of crashes are bounded: a write of the name (fyrNew,
 *      fyrOpen for UPDATE) keeps only the newest of the old files beside
 *      it (NAME.fyr-old-XXXXXX) that is a whole FITS file, removes the
 *      others, and names the one it keeps in the warning above (^D the
 *      file, ^OLD the old one). Old files of the .fyr-old-XXXXXX form,
 *      made for names too long, are not known by name and are left alone.
 */
void fyrNew(const char *path, int blockf, int ovrwrt, fitsfile **fptr, int *status);

/* fyrClose: closes a file, whatever the status.
 *
 * Given and returned:
 *   fptr    the file (given in *fptr); null on return. A null *fptr does
 *           nothing. A pointer that cannot be given a unit is reported and
 *           left as it is.
 *   status  inherited status, NOT tested on entry
 * Status:
 *   A non-zero entry status comes back unchanged, and the reports already
 *   pending stay, any close failure reported behind them. Otherwise 0, or
 *   FYR__ERROR after a failed close.
 * Reports:
 *   "FTCLOS: Error closing FITS file ^P.   Error was:" (or "Error closing
 *     FITS file." when CFITSIO gives no name) and the FITSIO error chain
 *   "The file it replaces is kept as ^OLD." after a failed close of a file
 *     made by fyrNew over an old one
 * Notes:
 *   1. A file open for writing is flushed and the result tested before it
 *      is closed: a write the system refuses (a full disk) is a failed
 *      close, never a success.
 *   2. The close gives back the file's write lock and finishes an
 *      overwrite made by fyrNew: the old file is removed after a good
 *      close and kept after a failed one. The file is the one the open
 *      found, whatever its name means after a change of folder.
 *   3. The file is closed, and its unit given back, even after a failed
 *      close.
 */
void fyrClose(fitsfile **fptr, int *status);

/* fyrAssoc: opens an existing FITS file named by a parameter.
 *
 * Given:
 *   param   the parameter's name, passed to the parameter service
 *           (fyrenv/params.h)
 *   mode    "READ" or "UPDATE", as for fyrOpen
 * Returned:
 *   fptr    the open file; null on any failure
 *   blockf  CFITSIO's blocking factor, 1; 0 on failure
 * Given and returned:
 *   status  inherited status
 * Status:
 *   0; PARAM__NULL or PARAM__ABORT after the user's null or abort answer;
 *   the parameter service's status (PARAM__NOVALUE ...) when it cannot
 *   obtain a value; the failed attempt's own status (FYR__ERROR) when no one
 *   can be asked again.
 * Reports:
 *   "Null FITS file specified for the '%^PARAM' parameter." (PARAM__NULL)
 *   "Aborted attempt to associate an existing FITS file the the '%^PARAM'
 *     parameter." (PARAM__ABORT)
 *   -- in either case the only report left pending by the call;
 *   the parameter service's own reports, when it cannot obtain a value;
 *   the failed attempt's reports (those of fyrOpen), when the user cannot
 *     be asked again;
 *   "FYR_ASSOC: The FITS file name ^F selects a copy of the file in memory,
 *     so nothing written would reach the disk." as a failed attempt
 *     (UPDATE only).
 * Notes:
 *   1. Each value of the parameter is opened as by fyrOpen. When that
 *      fails, the reports are shown to the user, the parameter is
 *      cancelled and the user is asked again, until a file is open or the
 *      user gives the null or the abort answer.
 *   2. The user is asked only on a terminal: standard input that is not
 *      a terminal is never read, and a failed attempt then ends the call.
 *      The reports of earlier attempts have been shown by then.
 *   3. A mode that fyrOpen refuses fails every attempt: each time the
 *      illegal-mode report is shown and the user is asked again.
 *   4. After success the parameter keeps the value that named the file.
 *   5. The call holds the global lock throughout (see Threads), also while
 *      the user is asked.
 */
void fyrAssoc(const char *param, const char *mode, fitsfile **fptr, int *blockf, int *status);

/* fyrCreat: creates a new FITS file named by a parameter.
 *
 * Given:
 *   param   the parameter's name, passed to the parameter service
 *   blockf  not used, as for fyrNew
 *   ovrwrt  non-zero: replace an existing file of that name, as for fyrNew
 * Returned:
 *   fptr    the new file, open for writing and locked, its primary HDU
 *           current (as for fyrNew); null on any failure
 * Given and returned:
 *   status  inherited status
 * Status:
 *   As for fyrAssoc.
 * Reports:
 *   "Null FITS file specified for the '%^PARAM' parameter." (PARAM__NULL)
 *   "Aborted creation of a new FITS file via the '%^PARAM' parameter."
 *     (PARAM__ABORT)
 *   -- in either case the only report left pending by the call;
 *   the parameter service's own reports, when it cannot obtain a value;
 *   the failed attempt's reports (those of fyrNew), when the user cannot
 *     be asked again.
 * Notes:
 *   1. Each value is created as by fyrNew; a failure (a file that exists
 *      while `ovrwrt` is 0, a folder that does not exist ...) is shown, the
 *      parameter cancelled and the user asked again, as fyrAssoc does and
 *      only on a terminal.
 *   2. After success the parameter keeps the value as given (without the
 *      ".fit" that fyrNew may have added).
 *   3. The call holds the global lock throughout (see Threads).
 */
void fyrCreat(const char *param, int blockf, int ovrwrt, fitsfile **fptr, int *status);

/* fyrHd2fc: copies the header cards of the current HDU into a FitsChan.
 *
 * Given:
 *   fptr    an open file; its current HDU is read, not moved
 * Given and returned:
 *   fc      the FitsChan; its cards are replaced by the header's, in
 *           order, without END (COMMENT, HISTORY and blank cards too), and
 *           its first card becomes current
 *   status  inherited status
 * Status:
 *   0, or FYR__ERROR; the object library's status when the FitsChan
 *   cannot be emptied.
 * Reports:
 *   "FTGHSP: Error obtaining the number of header cards.   Error was:"
 *     and the FITSIO error chain (name FYR_HD2FC_NHEAD); the FitsChan is
 *     then left as it was
 *   "WARNING: ^NBAD FITS header cards could not be read and were not used."
 *     (name FYR_HD2FC_WARN), shown at once, not left pending, for cards
 *     that CFITSIO could not read or the FitsChan refused (a card holding
 *     a NUL or another character that is not printable); the call still
 *     succeeds
 *   the object library's report, as it stands, for a FitsChan that cannot
 *     be emptied
 * Notes:
 *   1. Reports the caller has pending are never discarded or shown: a
 *      refused card makes no report of its own, and the warning is made
 *      and shown inside a mark.
 *   2. When the object library's status (*kelGetStatusPtr()) is set on
 *      entry, nothing is done and *status is not written.
 */
void fyrHd2fc(fitsfile *fptr, KelFitsChan *fc, int *status);

/* fyrFc2hd: writes the cards of a FitsChan at the end of the current
 * header.
 *
 * Given:
 *   clear   non-zero: delete every card of the header first
 *   fptr    a file open for writing; its current HDU is written
 * Given and returned:
 *   fc      the FitsChan, read from its first card to its last; its current
 *           card is left at its end
 *   status  inherited status
 * Status:
 *   0, or FYR__ERROR; the object library's status when it fails.
 * Reports:
 *   "WARNING: ^N FITS header cards could not be written and were left
 *     out." (name FYR_FC2HD_WARN), shown at once, not left pending, for
 *     the cards that CFITSIO refused and those whose keyword is END; the
 *     call still succeeds
 *   "FYR_FC2HD: The FITS file ^F is open read-only, so nothing is written
 *     to it."
 *   "FYR_FC2HD: There is no room on the disk for the ^BYTES bytes that ^F
 *     must grow by; it is left as it was."
 *   the object library's report when it fails; the walk ends there
 * Notes:
 *   1. The cards go in the FitsChan's order before the header's END card;
 *      duplicates are all written. A card whose keyword is END (any case)
 *      is never written, since it would end the header for every reader;
 *      a card that merely begins with END (ENDTIME) is written.
 *   2. When the card count for the deletion cannot be had, nothing is
 *      deleted and the cards are written as without `clear`; a card that
 *      cannot be deleted is passed over in silence.
 *   3. The read-only and room checks come before anything is deleted or
 *      written.
 *   4. When the object library's status is set on entry, nothing is done
 *      and *status is not written.
 */
void fyrFc2hd(KelFitsChan *fc, int clear, fitsfile *fptr, int *status);

/* fyrClean: removes from a FitsChan the cards that objects are read from
 * and the structural keywords.
 *
 * Given and returned:
 *   fc      the FitsChan, changed in place
 *   status  inherited status
 * Status:
 *   0, or the object library's status when it fails.
 * Reports:
 *   none of its own; a failure of the object library ends the call with
 *   its status and report.
 * Notes:
 *   1. What goes: every world coordinate description with its
 *      distortions, as kelRead (fyrenv/kel.h) reads them until none is
 *      left: the primary and alternates A to Z of FITS WCS and its older
 *      forms, TPV, SIP, the distortion conventions (CPDIS, DP, D2IM ...),
 *      the Digitized Sky Survey plate solution and the IRAF TNX and ZPX
 *      polynomials, keyword by keyword as kelRead's notes list them; then
 *      the structural keywords SIMPLE, BITPIX, EXTEND, NAXIS and NAXISn,
 *      the checksums CHECKSUM and DATASUM, and the random-groups GROUPS,
 *      PCOUNT, GCOUNT, PTYPEn, PSCALn and PZEROn (n from 1). Checksums and
 *      structure describe the HDU the cards came from; written into
 *      another header they would make it lie.
 *   2. What stays: every other card, in its order: XTENSION, NAXIS
 *      followed by a non-digit, the observation and time metadata that
 *      all descriptions share (DATE-OBS, MJD-OBS, TIMESYS, MJDREF,
 *      OBSGEO-X ...), and any card of a description whose value cannot be
 *      read (CRVAL1 = 'ten').
 *   3. The current card is left wherever the last search left it.
 *   4. When the object library's status is set on entry, nothing is done
 *      and *status is not written.
 */
void fyrClean(KelFitsChan *fc, int *status);

/* fyrFioer: turns a failed CFITSIO call into a chain of error reports,
 * as the library reports its own CFITSIO failures.
 *
 * Given:
 *   fstat   CFITSIO status of the failed call (expected positive)
 *   param   error name of the first report (usually " ")
 *   routin  CFITSIO routine that failed ("FTOPEN"), or " "
 *   messge  what the caller was doing; may use tokens set just before
 * Given and returned:
 *   status  not tested on entry
 * Status:
 *   FYR__ERROR, always.
 * Reports, in order:
 *   "^ROUTINE: ^MESSG   Error was: " (or "^MESSG   Error was:" without a
 *     routine), then one report (name FITSIO_ERR) per message on CFITSIO's
 *     stack, oldest first, or, with the stack empty, one describing fstat:
 *     CFITSIO's text for it, or "Error number ^FSTAT.  See the FITSIO
 *     User's Guide (VEM/16) for details."
 * Notes:
 *   1. CFITSIO's stack is drained whole. When its messages cannot be known
 *      to be this thread's own (another call was inside CFITSIO at the same
 *      time), the description of fstat is given instead, followed by
 *      "CFITSIO's messages are left out: another call was inside CFITSIO
 *      at the same time."
 *   2. A non-positive fstat is a programming error, reported as such.
 */
void fyrFioer(int fstat, const char *param, const char *routin, const char *messge, int *status);

/* fyrMoveToHdu, fyrMoveToNamedHdu, fyrHduCount, fyrUnreadableHdu: CFITSIO's
 * moves between HDUs and its HDU count, safe on damaged files: the raw
 * cards of every header are checked before CFITSIO reads it, and an HDU
 * CFITSIO cannot read safely is refused (see Damaged files). They take and
 * return CFITSIO statuses, as the CFITSIO calls they stand in for, with
 * CFITSIO's messages on its stack; each holds the lock of its file for the
 * call (see Threads).
 *
 * fyrMoveToHdu: fits_movabs_hdu to HDU `hdunum` (from 1), the headers
 *   between checked first; on a refusal the HDU before the refused one is
 *   current. Returns *fstat.
 * fyrMoveToNamedHdu: fits_movnam_hdu (`hdutype` ANY_HDU, IMAGE_HDU,
 *   BINARY_TBL or ASCII_TBL; `extver` 0 takes any version), every header
 *   after the current one checked first. Returns *fstat.
 * fyrHduCount: the number of HDUs as fits_get_num_hdus counts them, up to
 *   the first one that cannot be read or is refused; never less than the
 *   current HDU's number. The current HDU stays current; nothing is
 *   reported.
 * fyrUnreadableHdu: whether the file holds an HDU past those fyrHduCount
 *   counts that cannot be read (CFITSIO's count and search stop there
 *   without a status, so a damaged file looks shorter than it is): the
 *   CFITSIO status of the move to it, its messages left on the stack; 0
 *   when the file ends there. The current HDU stays current.
 *
 * Status: *fstat above 0 on entry: nothing is done. Anything unexpected
 * (memory) is MEMORY_ALLOCATION, with the report of the error service.
 */
int fyrMoveToHdu(fitsfile *fptr, int hdunum, int *hdutype, int *fstat);
int fyrMoveToNamedHdu(fitsfile *fptr, int hdutype, const char *extname, int extver, int *fstat);
int fyrHduCount(fitsfile *fptr);
int fyrUnreadableHdu(fitsfile *fptr);

/* fyrFileSize: the size of an open file as CFITSIO holds it, in bytes:
 * what is on the disk and what CFITSIO has yet to write there, or, for a
 * file CFITSIO holds in memory (a compressed file, standard input, mem://),
 * the bytes it holds. A table or image whose data reach past it is cut
 * short. -1 for a null fptr. Holds the lock of the file for the call.
 */
LONGLONG fyrFileSize(fitsfile *fptr);

/* fyrShowHeader: lists the header cards of the current HDU, or of all
 * HDUs, to the user.
 *
 * Given:
 *   fptr    an open file; the HDU current on entry is current again
 *           afterwards
 *   all     non-zero: every HDU of the file; 0: the current HDU
 * Given and returned:
 *   status  inherited status
 * Status:
 *   0; FYR__ERROR, or CFITSIO's status when a move between HDUs failed
 *   (its messages then stay on CFITSIO's stack).
 * Reports:
 *   "FTGHSP: Error obtaining the number of header Cards.   Error was:"
 *     and the FITSIO error chain (name FYR_SHOWHEADER_NHEAD), when an
 *     HDU's card count cannot be had; no further HDU is shown
 *   then, after any failure, "Failed to display HDU headers." (through
 *     the FITSIO error chain when a CFITSIO call of the listing failed)
 * Notes:
 *   1. The listing, as messages: a blank line and ">> Displaying headers
 *      for FITS file ^P:"; for each HDU a blank line, ">> Header for ^T
 *      HDU ^I:" (" (the current HDU)" before the colon for the HDU
 *      current on entry), a blank line and its cards in order, without
 *      END. ^T is "primary" (HDU 1), "image", "ASCII table", "binary
 *      table" or "unknown". A card is shown as it stands (a caret in it is
 *      no token); a card that cannot be read is passed over in silence.
 *   2. With `all`, the HDUs run to CFITSIO's count (or to the current HDU
 *      when CFITSIO does not count it yet). An HDU that CFITSIO cannot read
 *      after the last one shown is a failure with its messages, not a
 *      listing that looks complete (see Damaged files).
 *   3. A listing is made under the global lock, so listings of several
 *      threads come out whole, one after another.
 */
void fyrShowHeader(fitsfile *fptr, int all, int *status);

/* fyrWhisr: writes the history of a dataset as HISTORY cards.
 *
 * Given:
 *   dataset an identifier of an open dataset of the history service
 *           (fyrenv/history.h)
 *   fptr    a file open for writing; the cards go at the end of its
 *           current header
 * Given and returned:
 *   status  inherited status
 * Status:
 *   0, FYR__ERROR, or the history service's status.
 * Reports:
 *   "FTPHIS: Error writing to HISTORY header card.   Error was:" and the
 *     FITSIO error chain (name FYR_WHISR_ERR), once, after the first
 *     failed CFITSIO write (the later writes are skipped)
 *   "FYR_WHISR: The FITS file ^F is open read-only, so nothing is written
 *     to it." and "FYR_WHISR: There is no room on the disk for the ^BYTES
 *     bytes that ^F must grow by; it is left as it was.", before any card
 *     is written
 *   failures of the history service, as it reports them
 * Notes:
 *   1. The cards: a blank card, "History structure created ^CREATD",
 *      "Update mode: ^MODE   Current record: ^CR" (the mode in a field of
 *      eight), a blank card, then for each record "^IREC: ^DATE - ^APPN",
 *      "User: ^USER   Host: ^HOST  Width: ^WIDTH", "Dataset: ^REFER", a
 *      HISTORY card without text, the record's lines and a blank card.
 *   2. Every line is written whole, on further HISTORY cards when it is
 *      longer than one, with each byte outside printable ASCII shown as
 *      \xNN; texts lose their trailing blanks.
 *   3. Once the history service fails, the cards whose text was to come
 *      from it are not written; the fixed blank cards still are.
 *   4. The file goes to the history echo through a common area of the
 *      process, set and used under the global lock for each record's
 *      lines (see Threads).
 */
void fyrWhisr(int dataset, fitsfile *fptr, int *status);

/* fyrWprov: writes the provenance of a dataset as PRVxn header cards.
 *
 * Given:
 *   prov    the provenance (fyrenv/vox.h); null: nothing is written
 *   fptr    a file open for writing; the cards go at the end of its
 *           current header
 * Given and returned:
 *   status  inherited status
 * Status:
 *   0, FYR__ERROR, or the provenance or object library's status.
 * Reports:
 *   "FYR_WPROV: The provenance describes ^NROW datasets; at most 10000 fit
 *     the keywords." (before any card is written)
 *   "FYR_WPROV: The ID ^ID of dataset ^KEY has more than four characters
 *     and does not fit the keywords." (before any card of that dataset)
 *   "FYR_WPROV: ^KEYWORD, the ^ENTRY of dataset ^ID, would hold characters
 *     that a FITS header cannot hold: '^VALUE'." (bytes outside codes 32 to
 *     126 shown as \xNN; before any card of that dataset)
 *   "No "ID" entry found in KeyMap returned by VOX_FMPRV (programming
 *     error)."
 *   "FTPKYS: Error writing provenance header card.   Error was:" and the
 *     FITSIO error chain (name FYR_WPROV_ERR)
 *   "FYR_WPROV: The FITS file ^F is open read-only, so nothing is written
 *     to it." and "FYR_WPROV: There is no room on the disk for the ^BYTES
 *     bytes that ^F must grow by; it is left as it was.", before any card
 *     is written
 *   failures of the provenance and object libraries keep their own
 *     reports; a formatted provenance that lacks a numbered entry gives
 *     FYR__ERROR without a report.
 * Notes:
 *   1. The cards: a heading card "/ Provenance:" (columns 32 to 44), then
 *      for each dataset n (0 the dataset itself, then its ancestors) PRVPn
 *      (path), PRVIn (direct parents), PRVDn (creation date), PRVCn
 *      (creator software), PRVMn (the contents of MORE, only when there is
 *      one) and a blank card. A missing PATH, PARENTS, DATE or CREATOR
 *      reads "<unknown>".
 *   2. Values are never cut: one that does not fit a card is a CFITSIO
 *      long string on CONTINUE cards, and CFITSIO's long-string warning
 *      follows once. Comments are cut at 47 characters.
 *   3. The cards of the datasets before a refused one stay.
 *   4. When the object library's status is set on entry, nothing is done
 *      and *status is not written.
 */
void fyrWprov(VoxProvenance *prov, fitsfile *fptr, int *status);

/* fyrPcadc: writes the provenance headers that the CADC archive expects.
 *
 * Given:
 *   prov    the provenance of the dataset the HDU holds; null: no
 *           provenance cards, PRODUCT only
 *   fptr    a file open for writing; its current HDU is used
 * Given and returned:
 *   status  inherited status
 * Status:
 *   0, FYR__ERROR, or the provenance or object library's status.
 * Reports:
 *   "No path found for ancestor ^I in provenance extension (programming
 *     error)." for a parent without PATH
 *   "FYR_PCADC: No 'PRODUCT' keyword found in supplied FITS header." (the
 *     primary HDU)
 *   "FYR_PCADC: No product from a primary HDU is known; the extension's
 *     PRODUCT is not written." (an extension)
 *   "FYR_PCADC: ^N ^WHAT do not fit the keywords; at most 99999 do."
 *     (parents or root ancestors; before their cards are written)
 *   "FYR_PCADC: The FITS file ^F is open read-only, so nothing is written
 *     to it." and "FYR_PCADC: There is no room on the disk for the ^BYTES
 *     bytes that ^F must grow by; it is left as it was.", before any card
 *     is written
 *   -- each of them, and any failure of the provenance or object library,
 *     followed by "Error writing CADC provenance header cards."; a CFITSIO
 *     failure instead by "FTPKYJ: Error writing CADC provenance header
 *     cards.   Error was:" and the FITSIO error chain (name
 *     FYR_PCADC_ERR).
 *   The note "Root ancestor ^I has no OBSIDSS." (name FYR_PCADC_NOOBSIDSS,
 *     a message at the normal level, no error) for a root ancestor without
 *     MORE, without OBSIDSS in it, or with a blank one.
 * Notes:
 *   1. The cards, with a provenance: when the dataset has parents, a
 *      blank card, the heading card "/ Provenance:", PRVCNT and PRV1,
 *      PRV2, ... (each parent's file name after its last "/", at most 68
 *      characters); then OBSCNT, OBS1, ... (each distinct OBSIDSS of the
 *      root ancestors once), FILEID (the file's name after its last "/",
 *      without CFITSIO's extended syntax: "a.fits" for a.fits[EVENTS]) and
 *      a blank card.
 *   2. Then PRODUCT: in the primary HDU it must be there and is
 *      remembered with its comment, for the later calls of any thread on
 *      any file (one product for the process); a primary HDU without it
 *      forgets what was remembered.
 *      An extension gets PRODUCT (written or replaced) as the remembered
 *      product, "_" and its EXTNAME in lower case, with the remembered
 *      comment: extensions DATA then WEIGHTS of 'reduced' get
 *      'reduced_data' and 'reduced_weights'.
 *   3. A failure while the parents or root ancestors are read skips the
 *      rest, PRODUCT included.
 *   4. When the object library's status is set on entry, nothing is done
 *      and *status is not written.
 */
void fyrPcadc(VoxProvenance *prov, fitsfile *fptr, int *status);

/* fyrScadc: fyrPcadc on the file that a parameter names.
 *
 * Given:
 *   prov    the provenance, passed to fyrPcadc; null: none
 *   param   the parameter whose current value names the file
 * Given and returned:
 *   status  inherited status
 * Status:
 *   0, FYR__ERROR, those of fyrPcadc, or the parameter service's status
 *   for an unknown parameter or one without a value (nothing is asked).
 * Reports:
 *   the parameter service's own, for an unknown parameter or one without a
 *     value; nothing is opened then
 *   "FYR_SCADC: Another process is writing the FITS file ^F, so it is not
 *     opened for writing." (before the open)
 *   "FYR_SCADC: The FITS file name ^F selects a copy of the file in memory,
 *     so nothing written would reach the disk." (after the open; nothing
 *     is written)
 *   those of fyrPcadc
 *   "FTOPEN: Error opening input FITS file ^F.   Error was:" or "FTCLOS:
 *     Error closing the FITS file ^F.   Error was:" (at most 80
 *     characters of it) and the FITSIO error chain (name FYR_SCADC_ERR),
 *     after any of fyrPcadc's
 * Notes:
 *   1. The name is used as the parameter gives it: no ".fit" is added.
 *   2. The file is opened for update and locked (see Two writers), the HDU
 *      that the name chooses ("out.fits[2]") or else the primary HDU
 *      receives the cards, and the file is closed again whatever happened,
 *      through fyrClose's checked close.
 *   3. Unlike the other functions that take an object, fyrScadc does not
 *      test the object library's status first: the routine meets the
 *      object library itself, and the status is reported there.
 *   4. The call holds the global lock throughout (see Threads).
 */
void fyrScadc(VoxProvenance *prov, const char *param, int *status);

/* fyrBt2ft: reads a binary-table extension, found by EXTNAME and EXTVER,
 * into a new FitsTable.
 *
 * Given:
 *   fptr      an open file; the HDU current on entry is current on return
 *             once the search has been made
 *   extnam    EXTNAME of the wanted extension
 *   extver    EXTVER of the wanted extension; 0 takes any version
 *   extlevel  not used
 * Returned:
 *   table     the new FitsTable, which the caller annuls
 *             (kelAnnul(kelP2I(*table, ...))); null when none was made
 * Given and returned:
 *   status    inherited status
 * Status:
 *   0 (also when there is no such extension: *table is null), FYR__ERROR,
 *   or the object library's or memory service's status.
 * Reports:
 *   "FYR_BT2FT: The extension name is blank: a table without one is read
 *     by its HDU number (FYR_BTHDU)." (alone; the file is not touched: no
 *     extension is found by a blank name, so a search would only report
 *     that none is there)
 *   "Failed to read a FITS binary table.   Error was:" and the FITSIO
 *     error chain (name FYR_BT2FT_ERR) for a CFITSIO failure, a search
 *     stopped short by an HDU that CFITSIO cannot read included
 *   "Keyword NAXIS2 not found in binary table header.", "Keyword ^K not
 *     found in binary table header.", "Cannot determine the length of
 *     fixed-length strings in column ^C.", "Column ^C (^NAME) has TFORM^C =
 *     '^TFORM': a FitsTable does not hold that type.", a column too large
 *     for one memory block, or a failure of the object library or the
 *     memory service; of a variable-length column "Row ^R of column ^C
 *     (^NAME) points outside the table's heap: ^LENGTH elements from byte
 *     ^OFFSET of a heap of ^HEAP bytes.", "Row ^R of column ^C (^NAME) has
 *     a negative length (^LENGTH).", "The table's heap of ^HEAP bytes from
 *     byte ^START runs past the end of the file, which has ^SIZE bytes." or
 *     "Column ^C (^NAME) is a variable-length array scaled by TSCAL^C or
 *     TZERO^C: a FitsTable does not hold scaled variable-length arrays.";
 *     each followed by "Failed to read a binary table from FITS extension
 *     ^X."
 * Notes:
 *   1. The table's header is the extension's less its TSCALn and TZEROn
 *      cards; its columns hold the scaled values. A scaled column whose
 *      values its own type cannot hold exactly is held in the narrowest
 *      type that can (TZERO 32768 on 'I' gives 'J', 2147483648 on 'J' gives
 *      'D', -128 on 'B' gives 'I'; a TSCALn or TZEROn that is no whole
 *      number, and any scaling of an 'E' column, give 'D'), and the table's
 *      TFORMn says so.
 *   2. TNULLn of a scaled integer column follows the scaling: held as
 *      integers, it becomes TNULLn x TSCALn + TZEROn; held as doubles, its
 *      undefined elements are the double null value and the card goes. A
 *      string column's undefined elements keep their text and its TNULLn
 *      stays.
 *   3. Floats and doubles are kept bit for bit (-0.0 and subnormal values
 *      too); undefined ones (NaN and infinities) become the most negative
 *      finite value of their type. Strings are blank padded from each
 *      string's first NUL on.
 *   4. The rows are read as CFITSIO has the table open, whatever it made of
 *      the name: a disk file, a compressed file, a row or column filter.
 *   5. A table returned with a non-zero status holds the columns before
 *      the one that failed, with their data, and nothing of the others
 *      (its header has TFIELDS and the column cards of those columns
 *      only); none when the rows could not be read. The caller annuls it
 *      as any other. No column holds data that were never filled.
 *   6. When the object library's status is set on entry, nothing is done
 *      and neither *status nor *table is written.
 */
void fyrBt2ft(fitsfile *fptr, const char *extnam, int extver, int extlevel, KelFitsTable **table,
              int *status);

/* fyrFt2bt: writes a FitsTable as a new binary-table extension at the end
 * of a file.
 *
 * Given:
 *   table   the FitsTable; only read
 *   fptr    a file open for writing
 *   extnam  EXTNAME of the new extension
 *   kelver  the version for which an existing "WCS-TAB" extension is taken
 *           as this table's: it is left as written and only gets fresh
 *           checksums
 *   mkchdu  non-zero: the new (or accepted) extension is current on
 *           return; 0: the HDU current on entry is
 * Given and returned:
 *   status  inherited status
 * Status:
 *   0, FYR__ERROR, or the object library's or memory service's status.
 * Reports:
 *   "Cannot write a binary table to FITS extension ^N (version ^V):
 *     extension already exists." (the file is unchanged)
 *   What a FITS header cannot carry, before the file is touched (^WHAT is
 *     "The name of column ^N", "The unit of column ^N" or "The extension
 *     name"):
 *     "^WHAT, "^TEXT", is longer than the 68 characters that a FITS header
 *       card holds (an apostrophe counts twice)."
 *     "^WHAT, "^TEXT", holds characters outside printable ASCII (shown as
 *       ?), which a FITS header cannot carry."
 *     "The table has ^N columns; a FITS binary table holds at most 999."
 *     "FYR_FT2BT: Unsupported data type ^T (programming error)." for a
 *       column a table holds no data of
 *     "Column ^C (^NAME) holds none of the table's ^NROW rows: a column is
 *       written only with data it was given." for a column of cells with
 *       bytes that was given no rows, in a table that has rows
 *   "FYR_FT2BT: the table's columns and rows differ from its header
 *     (programming error).", "Column ^C has ^SIZE bytes, more than one
 *     memory block can hold.", "FYR_FT2BT: The FITS file ^F is open
 *     read-only, so nothing is written to it.", "FYR_FT2BT: There is no
 *     room on the disk for the ^BYTES bytes that ^F must grow by; it is
 *     left as it was." (nothing of the extension is made), or a failure of
 *     the object library, the memory service or the writing of the header
 *     (as fyrFc2hd); each followed by "Failed to create a binary table in
 *     FITS extension ^X."
 *   "Failed to create a FITS binary table.   Error was:" and the FITSIO
 *     error chain (name FYR_FT2BT_ERR) for a CFITSIO failure; a failed
 *     search (one stopped short by an HDU that CFITSIO cannot read
 *     included) leaves the file unchanged
 * Notes:
 *   1. The extension's header is the table's (kelGetTableHeader: as the
 *      caller left it with kelSetTableHeader, kelSetTableCard and
 *      kelDelTableCard, fyrenv/kel.h) with exactly one EXTNAME, `extnam`: a table's EXTNAME card
 * takes the new value in its place, keeping its comment; further EXTNAME cards are left out. Its
 * version, for the check of an existing extension, is the header's EXTVER or 1.
 *   2. The header is written whole first, CHECKSUM and DATASUM among it,
 *      then the rows in blocks of about a mebibyte built from the columns'
 *      own storage; DATASUM is summed as the blocks are made. The cards end
 *      as fits_write_chksum leaves them.
 *   3. Undefined float and double elements are written as NaN, without
 *      TNULLn; every other value is written to the bit. Integer and string
 *      columns keep TNULLn as the table's header carries it. A column given
 *      fewer rows than the table has is written with the others undefined.
 *   4. After a failure while the data are written, the new extension
 *      stays, its CHECKSUM and DATASUM those of no data, and is current
 *      whatever `mkchdu` says.
 *   5. When the object library's status is set on entry, nothing is done
 *      and *status is not written.
 *   6. The table's own CHECKSUM and DATASUM cards (those of the HDU a table
 *      was read from) are left out: the extension has one pair, its own,
 *      and so has every copy of a copy.
 *   7. The check for an existing extension costs the same whatever the
 *      number of HDUs when the calls append one table after another: the
 *      names of the file's HDUs are kept from one call to the next while
 *      the file is as the last call left it (the same HDU current, no
 *      other handle on it, no HDU moved, deleted or inserted); after
 *      anything else, such as a move through CFITSIO to rename an HDU, the
 *      next call searches every header again.
 */
void fyrFt2bt(KelFitsTable *table, fitsfile *fptr, const char *extnam, int kelver, int mkchdu,
              int *status);

/* fyrBthdu: reads the binary table of an HDU chosen by its number, all its
 * rows or some of them, into a new FitsTable.
 *
 * Given:
 *   fptr    an open file; the HDU current on entry is current on return
 *   hdunum  the HDU, numbered as CFITSIO numbers them (1 is the primary
 *           HDU, 2 the first extension); 0: the HDU that is current
 *   first   the first row to read, from 1
 *   count   the number of rows to read from `first` on; negative: every
 *           row from `first` to the last
 * Returned:
 *   table   the new FitsTable, which the caller annuls; null when none was
 *           made
 * Given and returned:
 *   status  inherited status
 * Status:
 *   0, FYR__ERROR, or the object library's or memory service's status.
 * Reports (each but the CFITSIO one followed by "Failed to read the binary
 * table of HDU ^N.", ^N the HDU's number):
 *   "FYR_BTHDU: ^N is no HDU number: HDUs are numbered from 1, and 0 is
 *     the current one." (the file is not touched)
 *   "FYR_BTHDU: The file has no HDU ^N: it has ^COUNT."
 *   "FYR_BTHDU: HDU ^N is ^KIND, not a binary table." (^KIND is "the
 *     primary array", "an image extension" or "an ASCII table extension")
 *   "FYR_BTHDU: The table of HDU ^N has ^NROW rows: the rows read cannot
 *     start at row ^FIRST." (below 1, or past the row after the last)
 *   "FYR_BTHDU: The table of HDU ^N has ^NROW rows: rows ^FIRST to ^LAST
 *     are not all there."
 *   the reports of fyrBt2ft's table read, from "Keyword NAXIS2 not found
 *     in binary table header." on
 *   "Failed to read a FITS binary table.   Error was:" and the FITSIO
 *     error chain (name FYR_BTHDU_ERR) for a CFITSIO failure, a move
 *     stopped short by an HDU that CFITSIO cannot read included (see
 *     Damaged files)
 * Notes:
 *   1. The table is the one fyrBt2ft makes of the same HDU (its notes 1 to
 *      5 hold), less the rows outside the range: the table's row 1 is the
 *      file's row `first`, and its header's NAXIS2 counts the rows read.
 *      Only those rows are read from the file.
 *   2. A range is never cut short: one that reaches past the last row is
 *      refused and nothing is read. `first` may be the row after the last
 *      one when no row is asked for (count 0 or negative), which gives the
 *      table's columns without rows.
 *   3. A table without EXTNAME, which fyrBt2ft cannot find, is read so.
 *   4. When the object library's status is set on entry, nothing is done
 *      and neither *status nor *table is written.
 */
void fyrBthdu(fitsfile *fptr, int hdunum, int first, int count, KelFitsTable **table, int *status);

/* fyrHd2fcId, fyrFc2hdId, fyrCleanId, fyrWprovId, fyrPcadcId, fyrScadcId,
 * fyrBt2ftId, fyrFt2btId: the functions of the same name without "Id",
 * for objects held as identifiers.
 *
 * Arguments:
 *   as for the function of the same name without "Id", each object an
 *   identifier of the object library (fc, prov, table; 0 names none)
 *   where that function takes a pointer. fyrBt2ftId returns the new table
 *   as an identifier in *table: 0 when *status is set on entry and on
 *   failure, else a table the caller owns and annuls (kelAnnul).
 * Notes:
 *   1. The object library's own status (*kelGetStatusPtr()) plays no part:
 *      nothing is converted. A bad identifier is reported by the object
 *      library under *status, as for the Fortran routine.
 *   2. Locks and threads as for the pointer function.
 */
void fyrHd2fcId(fitsfile *fptr, int fc, int *status);
void fyrFc2hdId(int fc, int clear, fitsfile *fptr, int *status);
void fyrCleanId(int fc, int *status);
void fyrWprovId(int prov, fitsfile *fptr, int *status);
void fyrPcadcId(int prov, fitsfile *fptr, int *status);
void fyrScadcId(int prov, const char *param, int *status);
void fyrBt2ftId(fitsfile *fptr, const char *extnam, int extver, int extlevel, int *table,
                int *status);
void fyrFt2btId(int table, fitsfile *fptr, const char *extnam, int kelver, int mkchdu, int *status);

#ifdef __cplusplus
}
#endif
#endif
