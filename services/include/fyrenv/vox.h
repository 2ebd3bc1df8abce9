/*
 * Vox provenance library: the provenance of a dataset, held as a KeyMap of
 * the Kel object library.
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
 * Texts given are C strings whose trailing blanks do not count.
 *
 * Threads: any thread may call. Each call is a run of object-library
 * calls, each of them guarded, but not one step: a provenance must not be
 * changed by one thread while another reads or changes it. No call throws;
 * running out of memory is reported.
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

/* A new provenance whose dataset 0 has `path`, `date` and `creator` (a null
 * text leaves that entry missing) and no parents. Returns its identifier. */
int fyrenv_voxNewProv(const char *path, const char *date, const char *creator, int *status);

/* Adds an ancestor with `path`, `date` and `creator` (null: missing) and no
 * parents yet; returns its index (1, 2, ...). */
int fyrenv_voxAddAncestor(int prov, const char *path, const char *date, const char *creator,
                          int *status);

/* Sets the PARENTS of dataset `index` to the `count` indices `parents`, in
 * order; count 0 records a dataset known to have no parents. An index that
 * names no dataset, or the dataset itself, is reported and nothing changes. */
void fyrenv_voxSetParents(int prov, int index, int count, const int *parents, int *status);

/* Sets the MORE KeyMap of dataset `index`. The provenance holds the map
 * itself (not a copy), so the caller may annul its identifier. */
void fyrenv_voxSetMore(int prov, int index, int more, int *status);

/* The number of datasets (1 and more). */
int fyrenv_voxCountProv(int prov, int *status);

/* ---- Reading a provenance ---- */

/* The provenance in tabular form, into *kymap: a KeyMap with one entry per
 * dataset, under the keys "0", "1", ... (the index without blanks or
 * leading zeros), each a KeyMap of texts: "ID" (the index), "PATH",
 * "DATE", "CREATOR" (when present), "PARENTS" (when set: the parents'
 * indices separated by commas, empty for none) and "MORE" (when set: its
 * entries as KEY=value separated by ", "). One further entry, "ROOTS",
 * lists the root ancestors' indices the same way. With `nested` non-zero a
 * KeyMap inside MORE is shown as {KEY=value, ...}, otherwise as <KeyMap>;
 * a vector of numbers as (1, 2), of texts as <N texts>. */
void fyrenv_voxFormatProv(int prov, int nested, int *kymap, int *status);

/* A copy of the provenance into *copy: of every dataset when
 * `withAncestors` is non-zero, otherwise of dataset 0 alone, without its
 * PARENTS. The copy shares the MORE maps of the original. */
void fyrenv_voxCopyProv(int prov, int withAncestors, int *copy, int *status);

/* A new KeyMap describing dataset `index` into *keymap: "PATH", "DATE" and
 * "CREATOR" texts and a "PARENTS" vector of integers when present, and the
 * "MORE" KeyMap when set. An index that names no dataset is reported. */
void fyrenv_voxGetProv(int prov, int index, int *keymap, int *status);

/* The root ancestors of dataset 0 into *keymap: a new KeyMap with one
 * integer entry per root ancestor, in increasing order of index, whose key
 * is the index's decimal text and whose value is the index. Empty for a
 * dataset without ancestors. */
void fyrenv_voxRootProv(int prov, int *keymap, int *status);

/* Releases the provenance *prov and sets *prov to VOX__NULL. Runs whatever
 * *status holds; VOX__NULL does nothing; a bad identifier is reported only
 * while *status is 0. */
void fyrenv_voxFreeProv(int *prov, int *status);

#ifdef __cplusplus
}
#endif
#endif
