/*
 * The platform's file-existence inquiry.
 *
 * Each function has a block of the layout of fyr.h: Given, Returned, Given
 * and returned, Returned (function value), Status, Reports, Notes.
 */
#ifndef FYR_SERVICES_FILES_H
#define FYR_SERVICES_FILES_H

#include <fyrenv/names.h>

#ifdef __cplusplus
extern "C" {
#endif

/* fileExists: whether a file exists.
 *
 * Given:
 *   name    the name, a C string, taken exactly
 * Returned (function value):
 *   1 if a file of that name exists, else 0. Cannot fail.
 */
int fyrenv_fileExists(const char *name);

#ifdef __cplusplus
}
#endif
#endif
