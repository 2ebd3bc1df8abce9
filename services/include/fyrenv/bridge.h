/*
 * Language bridge between C callers and the Fortran-binding routines.
 *
 * The bridge owns the global lock of fyr's process-wide state (the C
 * binding's functions that cannot be split hold it for their whole call, the
 * others only for short steps; fyr.h says which), and turns C strings into
 * character arguments: blank-padded texts of a known length without a
 * terminator.
 */
#ifndef FYR_SERVICES_BRIDGE_H
#define FYR_SERVICES_BRIDGE_H

#include <fyrenv/names.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The global lock. It is recursive: a thread that holds it may take it
 * again (a routine takes it for a short step inside a call that holds it
 * whole), and releases it as often as it took it. bridgeLock never throws;
 * should the system refuse the lock, that is kept as a failure for the
 * calling thread's next status-carrying error-service call (errors.h). */
void fyrenv_bridgeLock(void);
void fyrenv_bridgeUnlock(void);

/* A new character argument for `cstring` and its length in *length: a null
 * pointer and an empty string both give one blank; any other string gives
 * exactly its strlen characters. Returns null when memory runs out. Free it
 * with bridgeFreeCharArgument. */
char *fyrenv_bridgeCharArgument(const char *cstring, int *length);
void fyrenv_bridgeFreeCharArgument(char *argument);

#ifdef __cplusplus
}
#endif
#endif
