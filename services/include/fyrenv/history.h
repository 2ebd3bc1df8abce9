/*
 * Dataset history service: open datasets named by identifiers, each with a
 * history.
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
 * are C strings whose trailing blanks do not count.
 *
 * Threads: any thread may call. The service keeps process-wide state under
 * a lock of its own; the lock is not held while historyOutput's callback
 * runs. No call throws; running out of memory is reported.
 */
#ifndef FYR_SERVICES_HISTORY_H
#define FYR_SERVICES_HISTORY_H

#include <fyrenv/names.h>

#include <fyrenv/errors.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Length of a date text, and the longest width a record may have. */
#define HISTORY__DATELEN 24
#define HISTORY__MAXWIDTH 512

/* A new dataset called `reference` with an empty history created on
 * `created` (null: now, in UTC) in update mode `mode` (null: "NORMAL", at
 * most 8 characters). Returns its identifier; 0 after a report. */
int fyrenv_historyOpen(const char *reference, const char *created, const char *mode, int *status);

/* Closes the dataset and forgets its history. Runs whatever *status holds;
 * 0 is accepted and does nothing; an identifier of no open dataset is
 * reported only while *status is 0. */
void fyrenv_historyClose(int dataset, int *status);

/* Adds a record written on `date` (null: now) by `application` on `host`
 * for `user`, with lines of `width` characters (1 to HISTORY__MAXWIDTH)
 * and the dataset reference `reference` (null: the dataset's own). Returns
 * its number; 0 after a report. */
int fyrenv_historyAddRecord(int dataset, const char *date, const char *application,
                            const char *user, const char *host, int width, const char *reference,
                            int *status);

/* Appends the text line `line` to record `record`. A line longer than the
 * record's width is refused and reported, never cut. */
void fyrenv_historyAddText(int dataset, int record, const char *line, int *status);

/* The text of `item` (any case) for record `record` into `value`: exactly
 * `length` characters, blank padded or cut, without a terminator. Record 0
 * stands for the history as a whole, whose items are "CREATED" and "MODE";
 * a record's items are "DATE", "APPLICATION", "USER", "HOST", "WIDTH" (its
 * decimal text) and "REFERENCE". Another item, or a record outside 0 to the
 * count, is reported. */
void fyrenv_historyInfo(int dataset, const char *item, int record, char *value, int length,
                        int *status);

/* The number of records into *count. */
void fyrenv_historyRecordCount(int dataset, int *count, int *status);

/* The callback of historyOutput, called as a Fortran routine: the number
 * of lines, an array of that many texts of one common length end to end
 * (blank padded, no terminators), the status, and that common length as
 * one hidden length passed by value. */
typedef void (*HistoryCallback)(const int *nlines, const char *text, int *status, int length);

/* Hands the text lines of record `record` (1 to the count), in order and
 * each padded to the record's width, to `callback` in one or more calls,
 * all made before it returns. No call is made for a record without lines;
 * a status that the callback sets stops the calls and is returned. */
void fyrenv_historyOutput(int dataset, int record, HistoryCallback callback, int *status);

#ifdef __cplusplus
}
#endif
#endif
