/*
 * Memory service: blocks of memory for column data and integer arrays,
 * their addresses, and the removal of files.
 *
 * A block is an opaque handle; blockAddress gives the memory it stands for,
 * aligned for any type. Blocks of 0 bytes are valid and have an address.
 *
 * Threads: any thread may call; a block made by one thread may be used and
 * freed by another. No call throws: running out of memory is reported.
 */
#ifndef FYR_SERVICES_MEMORY_H
#define FYR_SERVICES_MEMORY_H

#include <fyrenv/names.h>

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct MemoryBlock MemoryBlock;

/* A new block of `size` bytes (contents undefined) in *block. A negative
 * size or a failed allocation is reported and sets *status to ERR__GENERAL;
 * *block is then null. Does nothing while *status is set. */
void fyrenv_allocateMemory(long size, MemoryBlock **block, int *status);

/* A new block of `count` 32-bit integers, all 0. */
void fyrenv_allocateIntegers(long count, MemoryBlock **block, int *status);

/* Frees *block (null is accepted) and sets it to null; runs whatever
 * *status holds and never changes it. */
void fyrenv_freeMemory(MemoryBlock **block, int *status);

/* The block's memory; null for a null block. */
void *fyrenv_blockAddress(const MemoryBlock *block);

/* Number of blocks allocated and not yet freed. */
long fyrenv_blocksInUse(void);

/* Removes the file whose name is `name` without trailing blanks (a
 * blank-padded buffer of `length` characters). A failure is reported with
 * the system's reason and sets *status to ERR__GENERAL. Does nothing while
 * *status is set. */
void fyrenv_removeFile(const char *name, int length, int *status);

#ifdef __cplusplus
}
#endif
#endif
