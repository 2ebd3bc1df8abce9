/*
 * Language bridge between C callers and the Fortran-binding routines.
 *
 * The bridge owns the single global lock under which the C binding calls its
 * routines, and turns C strings into character arguments: blank-padded
 * texts of a known length without a terminator.
 */
#ifndef FYR_SERVICES_BRIDGE_H
#define FYR_SERVICES_BRIDGE_H

#include <fyrenv/names.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The global lock. It is not recursive: a thread that holds it must not
 * take it again. bridgeLock never throws; should the system refuse the
 * lock, that is kept as a failure for the calling thread's next
 * status-carrying error-service call (errors.h). */
void bridgeLock(void);
void bridgeUnlock(void);

/* A new character argument for `cstring` and its length in *length: a null
 * pointer and an empty string both give one blank; any other string gives
 * exactly its strlen characters. Returns null when memory runs out. Free it
 * with bridgeFreeCharArgument. */
char *bridgeCharArgument(const char *cstring, int *length);
void bridgeFreeCharArgument(char *argument);

#ifdef __cplusplus
}
#endif
#endif
