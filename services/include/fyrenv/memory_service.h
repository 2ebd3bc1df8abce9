/*
 * Memory service: blocks of memory for column data and integer arrays,
 * their addresses, and the removal of files.
 *
 * Each function has a block of the layout of fyr.h: Given, Returned, Given
 * and returned, Returned (function value), Status, Reports, Notes.
 *
 * A block is an opaque handle; blockAddress gives the memory it stands for,
 * aligned for any type. Blocks of 0 bytes are valid and have an address.
 *
 * Failures set *status to ERR__GENERAL with one report; no call throws.
 *
 * Threads: see Threads in fyr.h. A block made by one thread may be used
 * and freed by another.
 */
#ifndef FYR_SERVICES_MEMORY_H
#define FYR_SERVICES_MEMORY_H

#include <fyrenv/names.h>

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct MemoryBlock MemoryBlock;

/* allocateMemory, allocateIntegers: a new block.
 *
 * Given:
 *   size    (allocateMemory) the bytes, contents undefined
 *   count   (allocateIntegers) the number of 32-bit integers, all 0
 * Returned:
 *   block   the new block; null on failure, and also when *status is set
 *           on entry
 * Given and returned:
 *   status  inherited status
 * Reports (^SIZE in bytes; -1 for a negative count of integers):
 *   "Cannot allocate a memory block of ^SIZE bytes." (a negative size)
 *   "Failed to allocate a memory block of ^SIZE bytes."
 */
void fyrenv_allocateMemory(long size, MemoryBlock **block, int *status);
void fyrenv_allocateIntegers(long count, MemoryBlock **block, int *status);

/* freeMemory: frees a block.
 *
 * Given and returned:
 *   block   the block (null is accepted); null on return
 *   status  runs whatever it holds and never changes it
 */
void fyrenv_freeMemory(MemoryBlock **block, int *status);

/* blockAddress: the memory of a block.
 *
 * Given:
 *   block   the block
 * Returned (function value):
 *   its memory; null for a null block. Cannot fail.
 */
void *fyrenv_blockAddress(const MemoryBlock *block);

/* blocksInUse: the number of blocks allocated and not yet freed.
 *
 * Returned (function value):
 *   the number. Cannot fail.
 */
long fyrenv_blocksInUse(void);

/* removeFile: removes a file.
 *
 * Given:
 *   name    the file's name, a blank-padded buffer; trailing blanks do not
 *           count
 *   length  the size of `name`
 * Given and returned:
 *   status  inherited status
 * Reports:
 *   "Cannot remove the file ^FILE: ^REASON." (^REASON the system's)
 */
void fyrenv_removeFile(const char *name, int length, int *status);

#ifdef __cplusplus
}
#endif
#endif
