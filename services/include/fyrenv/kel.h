/*
 * Kel object library: header channels (FitsChan), binary tables (FitsTable),
 * key maps (KeyMap) and the objects read from header cards, named by
 * identifiers.
 *
 * Each function has a block of the layout of fyr.h: Given, Returned, Given
 * and returned, Returned (function value), Status, Reports, Notes.
 *
 * Identifiers are positive 32-bit integers; 0 names no object.
 *
 * Status: every call takes an inherited status last and does nothing while
 * it is set, returning 0, false or null (kelAnnul, kelExport, kelEnd and
 * kelPutNewColumnData excepted: they run whatever the status). A failing
 * call sets the status to KEL__ERROR and leaves one report with the error service
 * (fyrenv/errors.h); the functions whose blocks name no other status can
 * give only 0 and KEL__ERROR.
 *
 * Reports that every call which takes an object can give (^ROUTINE is the
 * function's name):
 *   "^ROUTINE: no object was given (the identifier is 0)."
 *   "^ROUTINE: the identifier ^ID names no object (never made, or already
 *     annulled)."
 *   "^ROUTINE: the identifier ^ID names a ^CLASS, not a ^WANTED." (^CLASS
 *     and ^WANTED: FitsChan, KeyMap, Wcs, FitsTable)
 * and every call: "^ROUTINE: ran out of memory." (the objects the call
 * worked on stay whole and usable), "^ROUTINE: failed unexpectedly: WHAT."
 * or "^ROUTINE: failed unexpectedly.". No call throws or aborts.
 *
 * Texts passed in are C strings whose trailing blanks do not count. Texts
 * returned go into caller buffers of the stated size: blank padded and,
 * where the size allows, NUL terminated after the padding; a keyword's
 * string value (kelGetFitsS) is a C string, the NUL straight after it.
 *
 * Object contexts: kelBegin starts one, kelEnd annuls every object made
 * since the matching kelBegin except those passed to kelExport, which move
 * to the enclosing context.
 *
 * C callers that hold objects as pointers use kelP2I and kelI2P; the object
 * library keeps its own status for them behind kelGetStatusPtr().
 *
 * Threads: see Threads in fyr.h. Of the object library in particular: each
 * call is whole, as if made alone, under the locks of the objects it
 * works on (each object has its own, so calls on different objects run at
 * once), which kelPutColumnData and kelGetColumnData release while they
 * copy the data (the copy still sees one state of the column); a run of
 * calls is whole between kelLock and kelUnlock. The status behind
 * kelGetStatusPtr() and the object contexts are the calling thread's. An
 * object made inside a context belongs to that context of that thread:
 * only that thread's kelEnd releases it and only its kelExport moves it (a
 * thread that ends inside a context leaves those objects alive); an object
 * made outside any context belongs to no thread and lives until kelAnnul.
 *
 * This header includes the library's headers, one for each kind of object,
 * which a program may also include alone:
 *   <fyrenv/kel_objects.h>   identifiers, contexts, type codes, kelP2I and
 *                            kelI2P
 *   <fyrenv/kel_fitschan.h>  FitsChan and kelRead
 *   <fyrenv/kel_fitstable.h> FitsTable and the edits of its header
 *   <fyrenv/kel_keymap.h>    KeyMap
 *   <fyrenv/kel_wcs.h>       Wcs
 */
#ifndef FYR_SERVICES_KEL_H
#define FYR_SERVICES_KEL_H

#include <fyrenv/kel_objects.h>

#include <fyrenv/kel_fitschan.h>
#include <fyrenv/kel_fitstable.h>
#include <fyrenv/kel_keymap.h>
#include <fyrenv/kel_wcs.h>

#endif
