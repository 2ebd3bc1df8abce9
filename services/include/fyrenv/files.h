/*
 * The platform's file-existence inquiry.
 */
#ifndef FYR_SERVICES_FILES_H
#define FYR_SERVICES_FILES_H

#include <fyrenv/names.h>

#ifdef __cplusplus
extern "C" {
#endif

/* 1 if a file of exactly this name (a C string) exists, else 0. */
int fyrenv_fileExists(const char *name);

#ifdef __cplusplus
}
#endif
#endif
