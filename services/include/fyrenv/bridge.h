/*
 * Language bridge between C callers and the Fortran-binding routines.
 *
 * The bridge owns the global lock of fyr's process-wide state (the C
 * binding's functions that cannot be split hold it for their whole call, the
 * others only for short steps; fyr.h says which), and turns C strings into
 * character arguments: blank-padded texts of a known length without a
 * terminator.
 *
 * Each function has a block of the layout of fyr.h: Given, Returned, Given
 * and returned, Returned (function value), Status, Reports, Notes.
 *
 * Threads: see Threads in fyr.h, which says what the global lock guards.
 */
#ifndef FYR_SERVICES_BRIDGE_H
#define FYR_SERVICES_BRIDGE_H

#include <fyrenv/names.h>

#ifdef __cplusplus
extern "C" {
#endif

/* bridgeLock, bridgeUnlock: take and release the global lock.
 *
 * Notes:
 *   1. The lock is recursive: a thread that holds it may take it again (a
 *      routine takes it for a short step inside a call that holds it
 *      whole), and releases it as often as it took it.
 *   2. bridgeLock never throws; should the system refuse the lock, that is
 *      kept as a failure for the calling thread's next status-carrying
 *      call of the error service (fyrenv/errors.h).
 */
void fyrenv_bridgeLock(void);
void fyrenv_bridgeUnlock(void);

/* bridgeCharArgument, bridgeFreeCharArgument: a character argument for a
 * C string, and its release.
 *
 * Given:
 *   cstring   the C string: a null pointer and an empty string both give
 *             one blank; any other string gives exactly its strlen
 *             characters
 *   argument  (bridgeFreeCharArgument) what bridgeCharArgument returned
 * Returned:
 *   length    the argument's length
 * Returned (function value):
 *   the new argument, blank padded without a terminator; null when memory
 *   runs out (nothing is reported)
 */
char *fyrenv_bridgeCharArgument(const char *cstring, int *length);
void fyrenv_bridgeFreeCharArgument(char *argument);

#ifdef __cplusplus
}
#endif
#endif
