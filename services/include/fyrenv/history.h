/*
 * Dataset history service: open datasets named by identifiers, each with a
 * history.
 *
 * Each function has a block of the layout of fyr.h: Given, Returned, Given
 * and returned, Returned (function value), Status, Reports, Notes.
 *
 * A history has a creation date and an update mode, and holds records
 * numbered from 1 in the order they were added. Each record has a date, the
 * application that wrote it, a user, a host, a width (the length of its
 * text lines) and a dataset reference, and holds text lines.
 *
 * Dates are 24-character texts laid out as year, hyphen, three-letter month
 * in upper case, hyphen, two-digit day, blank, time to the millisecond:
 * "2009-JAN-05 13:22:41.000". A date not in that layout is refused.
 *
 * Dataset identifiers are positive; 0 names no dataset and identifiers are
 * not reused. Every call takes an inherited status last and does nothing
 * while it is set (historyClose excepted). A failing call sets the status
 * to ERR__GENERAL and leaves a report with the error service. Texts given
 * are C strings whose trailing blanks do not count. No call throws;
 * running out of memory is reported ("^ROUTINE: ran out of memory.").
 *
 * Reports that every call which takes a dataset or a record can give
 * (^ROUTINE the function's name):
 *   "^ROUTINE: the identifier ^ID names no open dataset."
 *   "^ROUTINE: there is no history record ^RECORD; the history has ^COUNT."
 * and every call that takes a date:
 *   "^ROUTINE: "^DATE" is not a date laid out as 2009-JAN-05 13:22:41.000."
 *
 * Threads: see Threads in fyr.h. The service keeps process-wide state
 * under a lock of its own; the lock is not held while historyOutput's
 * callback runs.
 */
#ifndef FYR_SERVICES_HISTORY_H
#define FYR_SERVICES_HISTORY_H

#include <fyrenv/names.h>

#include <fyrenv/errors.h>

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Length of a date text, and the longest width a record may have. */
#define HISTORY__DATELEN 24
#define HISTORY__MAXWIDTH 512

/* historyOpen: a new dataset with an empty history.
 *
 * Given:
 *   reference  the dataset's name
 *   created    the creation date; null: now, in UTC
 *   mode       the update mode; null: "NORMAL"; at most 8 characters
 * Given and returned:
 *   status     inherited status
 * Returned (function value):
 *   the dataset's identifier; 0 after a report
 * Reports:
 *   "historyOpen: the update mode "^MODE" has more than 8 characters."
 *   "historyOpen: no dataset identifiers are left."
 */
int fyrenv_historyOpen(const char *reference, const char *created, const char *mode, int *status);

/* historyClose: closes a dataset and forgets its history.
 *
 * Given:
 *   dataset  the dataset; 0 is accepted and does nothing
 * Given and returned:
 *   status   runs whatever it holds; an identifier of no open dataset is
 *            reported only while it is 0
 */
void fyrenv_historyClose(int dataset, int *status);

/* historyAddRecord: adds a record.
 *
 * Given:
 *   dataset      the dataset
 *   date         the date it was written; null: now
 *   application  the application that wrote it
 *   user, host   for whom and where
 *   width        the length of its lines, 1 to HISTORY__MAXWIDTH
 *   reference    the dataset reference; null: the dataset's own
 * Given and returned:
 *   status       inherited status
 * Returned (function value):
 *   the record's number; 0 after a report
 * Reports:
 *   "historyAddRecord: a record's width must be 1 to ^MAX, not ^WIDTH."
 */
int fyrenv_historyAddRecord(int dataset, const char *date, const char *application,
                            const char *user, const char *host, int width, const char *reference,
                            int *status);

/* historyAddText: appends a text line to a record.
 *
 * Given:
 *   dataset  the dataset
 *   record   the record
 *   line     the line, never cut
 * Given and returned:
 *   status   inherited status
 * Reports:
 *   "historyAddText: a line of ^LENGTH characters is longer than the
 *     record's width of ^WIDTH."
 */
void fyrenv_historyAddText(int dataset, int record, const char *line, int *status);

/* historyInfo: the text of an item of a history or record.
 *
 * Given:
 *   dataset  the dataset
 *   item     any case: for record 0, the history as a whole, "CREATED" and
 *            "MODE"; for a record, "DATE", "APPLICATION", "USER", "HOST",
 *            "WIDTH" (its decimal text) and "REFERENCE"
 *   record   0 to the count
 *   length   the size of `value`
 * Returned:
 *   value    exactly `length` characters, blank padded or cut, without a
 *            terminator
 * Given and returned:
 *   status   inherited status
 * Reports:
 *   "historyInfo: "^ITEM" is no item of ^WHICH." (^WHICH "the history as a
 *     whole" or "a history record")
 */
void fyrenv_historyInfo(int dataset, const char *item, int record, char *value, int length,
                        int *status);

/* historyRecordCount: the number of records.
 *
 * Given:
 *   dataset  the dataset
 * Returned:
 *   count    the number
 * Given and returned:
 *   status   inherited status
 */
void fyrenv_historyRecordCount(int dataset, int *count, int *status);

/* The callback of historyOutput, called as a Fortran routine: the number
 * of lines, an array of that many texts of one common length end to end
 * (blank padded, no terminators), the status, and that common length as
 * one hidden length passed by value (a size_t, as gfortran passes it). */
typedef void (*HistoryCallback)(const int *nlines, const char *text, int *status, size_t length);

/* historyOutput: hands the lines of a record to a callback.
 *
 * Given:
 *   dataset   the dataset
 *   record    1 to the count
 *   callback  called with the lines, in order and each padded to the
 *             record's width, in one or more calls, all made before
 *             historyOutput returns; no call for a record without lines
 * Given and returned:
 *   status    inherited status; one that the callback sets stops the calls
 *             and is returned
 * Reports:
 *   "historyOutput: no callback was given."
 */
void fyrenv_historyOutput(int dataset, int record, HistoryCallback callback, int *status);

#ifdef __cplusplus
}
#endif
#endif
