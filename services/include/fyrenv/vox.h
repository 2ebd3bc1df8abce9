/*
 * Vox provenance library: the provenance of a dataset, held as a KeyMap of
 * the Kel object library.
 *
 * Each function has a block of the layout of fyr.h: Given, Returned, Given
 * and returned, Returned (function value), Status, Reports, Notes.
 *
 * A provenance describes datasets by index: 0 is the dataset itself and
 * 1, 2, ... its ancestors, in the order they were added. Each has a PATH,
 * a DATE and a CREATOR (each may be missing), PARENTS (the indices of its
 * direct parents, missing until set) and an optional MORE KeyMap of further
 * information (a root ancestor's "OBSIDSS", for one). A root ancestor is an
 * ancestor of dataset 0 without parents.
 *
 * A provenance is named by the KeyMap identifier that voxNewProv returns
 * (VOX__NULL is none) and, in the C binding, by kelI2P of it as a
 * VoxProvenance pointer; kelAnnul or voxFreeProv releases it. Its entries
 * belong to the library: change it only through the calls below.
 *
 * Every call takes an inherited status last and does nothing while it is
 * set, returning 0 (voxFreeProv excepted). A failing call sets the status to
 * ERR__GENERAL and leaves a report with the error service. The KeyMaps it
 * returns are new identifiers in the caller's current object context, for
 * the caller to annul; nothing else is left behind, failures included.
 * Texts given are C strings whose trailing blanks do not count. No call
 * throws; running out of memory is reported ("^ROUTINE: ran out of
 * memory.").
 *
 * Reports that every call which takes a provenance or an index can give
 * (^ROUTINE the function's name), besides the object library's for a bad
 * identifier (fyrenv/kel.h):
 *   "^ROUTINE: the KeyMap ^ID holds no provenance."
 *   "^ROUTINE: the provenance has no dataset ^INDEX; its datasets are 0 to
 *     ^LAST."
 *
 * Threads: see Threads in fyr.h. Of this library in particular: each call
 * is a run of object-library calls, each of them guarded, but not one
 * step: a provenance must not be changed by one thread while another reads
 * or changes it.
 */
#ifndef FYR_SERVICES_VOX_H
#define FYR_SERVICES_VOX_H

#include <fyrenv/names.h>

#include <fyrenv/errors.h>
#include <fyrenv/kel.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VOX__NULL 0 /* no provenance */

/* A provenance in the C binding: a KeyMap pointer (kelI2P). */
typedef struct VoxProvenance VoxProvenance;

/* ---- Building a provenance ---- */

/* voxNewProv: a new provenance.
 *
 * Given:
 *   path, date, creator  dataset 0's entries; a null text leaves that
 *                        entry missing
 * Given and returned:
 *   status  inherited status
 * Returned (function value):
 *   the provenance's identifier, dataset 0 without parents; 0 on failure
 */
int fyrenv_voxNewProv(const char *path, const char *date, const char *creator, int *status);

/* voxAddAncestor: adds an ancestor, with no parents yet.
 *
 * Given:
 *   prov                 the provenance
 *   path, date, creator  the ancestor's entries; null: missing
 * Given and returned:
 *   status  inherited status
 * Returned (function value):
 *   its index (1, 2, ...); 0 on failure
 */
int fyrenv_voxAddAncestor(int prov, const char *path, const char *date, const char *creator,
                          int *status);

/* voxSetParents: sets the direct parents of a dataset.
 *
 * Given:
 *   prov     the provenance
 *   index    the dataset
 *   count    the number of parents; 0 records a dataset known to have none
 *   parents  their indices, in order
 * Given and returned:
 *   status   inherited status
 * Reports (nothing changes):
 *   "voxSetParents: ^COUNT parents cannot be given." (a negative count, or
 *     a null `parents` with a count)
 *   "voxSetParents: ^PARENT cannot be a parent of dataset ^INDEX: it is
 *     that dataset or no dataset of the provenance."
 */
void fyrenv_voxSetParents(int prov, int index, int count, const int *parents, int *status);

/* voxSetMore: sets the MORE KeyMap of a dataset.
 *
 * Given:
 *   prov    the provenance
 *   index   the dataset
 *   more    the KeyMap; the provenance holds the map itself (not a copy),
 *           so the caller may annul its identifier
 * Given and returned:
 *   status  inherited status
 */
void fyrenv_voxSetMore(int prov, int index, int more, int *status);

/* voxCountProv: the number of datasets.
 *
 * Given:
 *   prov    the provenance
 * Given and returned:
 *   status  inherited status
 * Returned (function value):
 *   1 and more; 0 on failure
 */
int fyrenv_voxCountProv(int prov, int *status);

/* ---- Reading a provenance ---- */

/* voxFormatProv: the provenance in tabular form.
 *
 * Given:
 *   prov    the provenance
 *   nested  non-zero: a KeyMap inside MORE is shown as {KEY=value, ...};
 *           0: as <KeyMap>
 * Returned:
 *   kymap   a new KeyMap with one entry per dataset, under the keys "0",
 *           "1", ... (the index without blanks or leading zeros), each a
 *           KeyMap of texts: "ID" (the index), "PATH", "DATE", "CREATOR"
 *           (when present), "PARENTS" (when set: the parents' indices
 *           separated by commas, empty for none) and "MORE" (when set: its
 *           entries as KEY=value separated by ", ", a vector of numbers as
 *           (1, 2), of texts as <N texts>); and "ROOTS", the root
 *           ancestors' indices the same way
 * Given and returned:
 *   status  inherited status
 */
void fyrenv_voxFormatProv(int prov, int nested, int *kymap, int *status);

/* voxCopyProv: a copy of a provenance.
 *
 * Given:
 *   prov           the provenance
 *   withAncestors  non-zero: every dataset; 0: dataset 0 alone, without
 *                  its PARENTS
 * Returned:
 *   copy           the copy, which shares the MORE maps of the original
 * Given and returned:
 *   status         inherited status
 */
void fyrenv_voxCopyProv(int prov, int withAncestors, int *copy, int *status);

/* voxGetProv: a description of one dataset.
 *
 * Given:
 *   prov    the provenance
 *   index   the dataset
 * Returned:
 *   keymap  a new KeyMap: "PATH", "DATE" and "CREATOR" texts and a
 *           "PARENTS" vector of integers when present, and the "MORE"
 *           KeyMap when set
 * Given and returned:
 *   status  inherited status
 */
void fyrenv_voxGetProv(int prov, int index, int *keymap, int *status);

/* voxRootProv: the root ancestors of dataset 0.
 *
 * Given:
 *   prov    the provenance
 * Returned:
 *   keymap  a new KeyMap with one integer entry per root ancestor, in
 *           increasing order of index, whose key is the index's decimal
 *           text and whose value is the index; empty for a dataset without
 *           ancestors
 * Given and returned:
 *   status  inherited status
 */
void fyrenv_voxRootProv(int prov, int *keymap, int *status);

/* voxFreeProv: releases a provenance.
 *
 * Given and returned:
 *   prov    the provenance; VOX__NULL on return. VOX__NULL does nothing.
 *   status  inherited status; runs whatever it holds, and reports a bad
 *           identifier only while it is 0
 */
void fyrenv_voxFreeProv(int *prov, int *status);

#ifdef __cplusplus
}
#endif
#endif
