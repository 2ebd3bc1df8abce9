/*
 * demo_safety.c: how fyr keeps files whole, and fyr on many threads, for
 * copying from.
 *
 *   fyr_demo_safety [FOLDER]
 *
 * In FOLDER (the current folder by default) it writes stars.fit, a table
 * file, and then shows
 *   1. a write to a file opened read-only: refused, the file unchanged;
 *   2. a second process that opens the file for UPDATE while this one
 *      holds it so: refused, since two writers would undo each other's work;
 *   3. an overwrite (fyrNew over stars.fit): the old file waits beside the
 *      new one until fyrClose of the new one has succeeded;
 *   4. provenance whose path holds a character a FITS header cannot hold:
 *      refused, with a report that names the dataset and the keyword;
 *   5. eight table files copied by a pool of four threads at once, every
 *      copy checked.
 * The refusals are what should happen: their reports are shown and the
 * program goes on. Anything else makes it end with status 1.
 *
 * Build it against an installed fyr with
 *
 *   cc demo_safety.c $(pkg-config --cflags --libs fyr) -pthread -o demo_safety
 */
/* fork, waitpid and opendir are POSIX, not C99. */
#define _POSIX_C_SOURCE 200809L
/* The services' short names (flushErrors for fyrenv_flushErrors), asked
 * for before the first header. */
#define FYRENV_SHORT_NAMES
#include <fyr.h>           /* the fyr functions; includes fitsio.h, kel.h, vox.h */
#include <fyrenv/errors.h> /* flushErrors, pendingErrorText: the pending reports */

#include <dirent.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#define NROW 4    /* rows of each table */
#define NFILE 8   /* table files copied on threads */
#define NTHREAD 4 /* threads that copy them */
#define PATHLEN 1024

/* The rows of the table numbered `index`: each table its own values, so
 * that a copy mixed up with another's is caught. */
typedef struct {
    int ids[NROW];
    double flux[NROW];
} Stars;

static Stars starsOf(int index) {
    Stars stars;
    int row = 0;
    for (row = 0; row < NROW; ++row) {
        stars.ids[row] = 100 * index + row;
        stars.flux[row] = index + 0.25 * row;
    }
    return stars;
}

/* A new FitsTable (its identifier) holding `stars`. */
static int makeTable(const Stars *stars, int *status) {
    int table = kelFitsTable(0, " ", status);
    kelAddColumn(table, "ID", KEL__INTTYPE, 0, NULL, 0, NULL, status);
    kelAddColumn(table, "FLUX", KEL__DOUBLETYPE, 0, NULL, 0, "Jy", status);
    kelPutColumnData(table, "ID", 0, sizeof stars->ids, stars->ids, status);
    kelPutColumnData(table, "FLUX", 0, sizeof stars->flux, stars->flux, status);
    return table;
}

/* Writes `table` as the extension STARS of a new file at `path`, replacing
 * any file of that name. */
static void writeTableFile(const char *path, int table, int *status) {
    fitsfile *fptr = NULL;
    fyrNew(path, 1, 1, &fptr, status);
    fyrFt2bt(kelI2P(table, status), fptr, "STARS", 0, 0, status);
    fyrClose(&fptr, status); /* closes even after a failure */
}

/* The table STARS of the file at `path`, as a new FitsTable; 0 when the file
 * has none (which is then a failure here). */
static int readTableFile(const char *path, int *status) {
    fitsfile *fptr = NULL;
    KelFitsTable *table = NULL;
    int blockf = 0;
    fyrOpen(path, "READ", &fptr, &blockf, status);
    fyrBt2ft(fptr, "STARS", 0, 0, &table, status);
    fyrClose(&fptr, status);
    if (*status == 0 && table == NULL) {
        setToken("F", path);
        reportError(" ", "The file ^F has no table STARS.", status);
    }
    return kelP2I(table, status);
}

/* Whether `table` holds exactly the rows of `stars`. */
static int holds(int table, const Stars *stars, int *status) {
    Stars read;
    size_t nelem = 0;
    memset(&read, 0, sizeof read);
    kelGetColumnData(table, "ID", 0, 0, sizeof read.ids, read.ids, &nelem, status);
    kelGetColumnData(table, "FLUX", 0, 0, sizeof read.flux, read.flux, &nelem, status);
    return *status == 0 && kelGetI(table, "NRow", status) == NROW &&
           memcmp(read.ids, stars->ids, sizeof read.ids) == 0 &&
           memcmp(read.flux, stars->flux, sizeof read.flux) == 0;
}

/* Ends a call that should have been refused: returns 0 when it was (a
 * non-zero status and a report holding `words`), 1 otherwise. The reports
 * are shown either way, which also sets the status back to 0. */
static int expectRefusal(const char *what, const char *words, int *status) {
    int found = 0;
    int i = 0;
    for (i = 0; i < pendingErrorCount(); ++i)
        if (strstr(pendingErrorText(i), words) != NULL) found = 1;
    if (*status != 0 && found)
        printf("%s is refused, as it should be:\n", what);
    else
        fprintf(stderr, "demo_safety: %s was not refused as it should be (status %d)\n", what,
                *status);
    fflush(stdout); /* the reports go to standard error: keep the order */
    flushErrors(status);
    return *status != 0 || !found;
}

/* Ends a step that should have succeeded: returns 0 when it did, else
 * shows the reports and returns 1. */
static int expectSuccess(const char *what, int *status) {
    if (*status == 0) return 0;
    fprintf(stderr, "demo_safety: %s failed:\n", what);
    flushErrors(status);
    return 1;
}

/* The whole of the file at `path`, in a buffer the caller frees; null when
 * it cannot be read. */
static char *fileBytes(const char *path, long *size) {
    FILE *file = fopen(path, "rb");
    char *bytes = NULL;
    *size = 0;
    if (file == NULL) return NULL;
    if (fseek(file, 0, SEEK_END) == 0 && (*size = ftell(file)) > 0 &&
        fseek(file, 0, SEEK_SET) == 0 && (bytes = malloc(*size)) != NULL &&
        fread(bytes, 1, *size, file) != (size_t)*size) {
        free(bytes);
        bytes = NULL;
    }
    fclose(file);
    return bytes;
}

/* 1. A write to a file open read-only is refused before anything is
 *    written: the file keeps every byte it had. */
static int showReadOnly(const char *path) {
    char fitPath[PATHLEN + 4]; /* path and ".fit" */
    long sizeBefore = 0, sizeAfter = 0;
    char *before = NULL, *after = NULL;
    int status = 0, blockf = 0, failed = 0, same = 0;
    fitsfile *fptr = NULL;
    KelFitsTable *table = NULL;

    snprintf(fitPath, sizeof fitPath, "%s.fit", path);
    before = fileBytes(fitPath, &sizeBefore);
    fyrOpen(path, "READ", &fptr, &blockf, &status);
    fyrBt2ft(fptr, "STARS", 0, 0, &table, &status); /* a table to write back */
    if (expectSuccess("Reading the table", &status) != 0 || table == NULL) {
        fyrClose(&fptr, &status);
        return 1;
    }
    fyrFt2bt(table, fptr, "COPY", 0, 0, &status);
    failed =
        expectRefusal("Writing a table into a file open for READ", "is open read-only", &status);
    fyrClose(&fptr, &status);
    kelAnnul(kelP2I(table, &status), &status);

    after = fileBytes(fitPath, &sizeAfter);
    same = before != NULL && after != NULL && sizeBefore == sizeAfter &&
           memcmp(before, after, sizeBefore) == 0;
    if (same) printf("The file keeps all of its %ld bytes.\n", sizeAfter);
    free(before);
    free(after);
    failed |= expectSuccess("Closing the file", &status);
    return failed || !same;
}

/* What the second process does: it opens the file for UPDATE, which must
 * be refused while the first holds it. Its exit status says whether it
 * was. */
static int secondWriter(const char *path) {
    fitsfile *fptr = NULL;
    int status = 0, blockf = 0, failed = 0;
    fyrOpen(path, "UPDATE", &fptr, &blockf, &status);
    failed = expectRefusal("The second process's open for UPDATE", "Another process is writing",
                           &status);
    fflush(stdout); /* _exit flushes nothing */
    return failed;
}

/* 2. Two writers of one file would each write back their own buffers, and
 *    the later close would undo the other's work: while one process holds
 *    the file for UPDATE, a second is refused. */
static int showSecondWriter(const char *path) {
    fitsfile *fptr = NULL;
    int status = 0, blockf = 0, waited = 0, failed = 0;
    pid_t child = 0;

    fyrOpen(path, "UPDATE", &fptr, &blockf, &status);
    if (expectSuccess("The first process's open for UPDATE", &status) != 0) return 1;
    printf("This process has opened the file for UPDATE; a second one tries too.\n");
    /* Flushed before the fork, or the child would show this output again. */
    fflush(stdout);
    fflush(stderr);
    child = fork();
    if (child == 0) _exit(secondWriter(path)); /* never closes the parent's file */
    if (child < 0 || waitpid(child, &waited, 0) != child) {
        perror("demo_safety: the second process");
        waited = -1;
    }
    fyrClose(&fptr, &status);
    failed = expectSuccess("Closing the file", &status);
    return failed || !WIFEXITED(waited) || WEXITSTATUS(waited) != 0;
}

/* Names of files in a folder that begin with a prefix: the first MAXNAMES
 * of them, and how many there are. */
#define MAXNAMES 16
typedef struct {
    int count;
    char names[MAXNAMES][256];
} Names;

static int listed(const Names *names, const char *name) {
    int i = 0;
    for (i = 0; i < names->count && i < MAXNAMES; ++i)
        if (strcmp(names->names[i], name) == 0) return 1;
    return 0;
}

/* The files in `folder` whose names begin with `prefix`, less those of
 * `known` (null: none). -1 when the folder cannot be read. */
static int listFiles(const char *folder, const char *prefix, const Names *known, Names *found) {
    DIR *dir = opendir(folder);
    struct dirent *entry = NULL;
    found->count = 0;
    if (dir == NULL) return -1;
    while ((entry = readdir(dir)) != NULL) {
        if (strncmp(entry->d_name, prefix, strlen(prefix)) != 0) continue;
        if (known != NULL && listed(known, entry->d_name)) continue;
        if (found->count < MAXNAMES)
            snprintf(found->names[found->count], sizeof found->names[0], "%s", entry->d_name);
        ++found->count;
    }
    closedir(dir);
    return found->count;
}

/* 3. An overwrite does not lose the old file before the new one is safely
 *    on the disk: fyrNew moves it aside, fyrClose removes it once the new
 *    file has been flushed and checked (a failed close would keep it). */
static int showOverwrite(const char *folder, const char *path, const char *name) {
    char prefix[PATHLEN];
    /* Aside copies already there (one an earlier run cut off kept) are not
     * this overwrite's. */
    Names before, aside;
    fitsfile *fptr = NULL;
    int status = 0, table = 0, whileOpen = 0, afterClose = 0, failed = 0;
    Stars stars = starsOf(0);

    snprintf(prefix, sizeof prefix, "%s.fit.fyr-old-", name);
    listFiles(folder, prefix, NULL, &before);
    fyrNew(path, 1, 1, &fptr, &status);
    whileOpen = listFiles(folder, prefix, &before, &aside);
    if (whileOpen == 1)
        printf("While the new %s.fit is open, the old one is kept as %s.\n", name, aside.names[0]);
    table = makeTable(&stars, &status);
    fyrFt2bt(kelI2P(table, &status), fptr, "STARS", 0, 0, &status);
    fyrClose(&fptr, &status);
    kelAnnul(table, &status);
    afterClose = listFiles(folder, prefix, &before, &aside);
    if (afterClose == 0) printf("After fyrClose of the new file, the old one is gone.\n");
    failed = expectSuccess("The overwrite", &status);
    return failed || whileOpen != 1 || afterClose != 0;
}

/* 4. A header holds printable ASCII only. Provenance holding anything else
 *    (here an "é" in an ancestor's path, two bytes in UTF-8) is refused
 *    before any card of that dataset is written, not written garbled. */
static int showProvenanceRefusal(const char *folder) {
    char path[PATHLEN];
    fitsfile *fptr = NULL;
    int status = 0, failed = 0, raw = 0;
    int prov = VOX__NULL;

    prov = voxNewProv("/data/red/cube.sdf", "2009-JAN-05 14:02:10.250", "MAKECUBE", &status);
    raw = voxAddAncestor(prov, "/data/raw/caf\xc3\xa9.sdf", "2009-JAN-05 13:22:41.000", "ACSIS",
                         &status);
    voxSetParents(prov, raw, 0, NULL, &status); /* known to have none */
    voxSetParents(prov, 0, 1, &raw, &status);
    snprintf(path, sizeof path, "%s/product", folder);
    fyrNew(path, 1, 1, &fptr, &status);
    if (expectSuccess("Making the provenance and its file", &status) != 0) {
        fyrClose(&fptr, &status);
        voxFreeProv(&prov, &status);
        return 1;
    }
    fyrWprov(kelI2P(prov, &status), fptr, &status);
    failed = expectRefusal("Provenance with a path that is not ASCII",
                           "characters that a FITS header cannot hold", &status);
    fyrClose(&fptr, &status);
    voxFreeProv(&prov, &status);
    failed |= expectSuccess("Closing the product", &status);
    return failed;
}

/* The table files that a pool of threads copies: each thread takes the
 * next file not yet taken until none is left. */
typedef struct {
    const char *folder;
    pthread_mutex_t mutex; /* guards next and failures */
    int next;
    int failures;
} CopyPool;

static int takeFile(CopyPool *pool) {
    int index = -1;
    pthread_mutex_lock(&pool->mutex);
    if (pool->next < NFILE) index = pool->next++;
    pthread_mutex_unlock(&pool->mutex);
    return index;
}

/* Copies FOLDER/tableN.fit to FOLDER/tableN_copy.fit and checks that the
 * copy holds the rows of table N. */
static int copyFile(const char *folder, int index, int *status) {
    char from[PATHLEN], to[PATHLEN];
    Stars stars = starsOf(index);
    int table = 0, copy = 0, same = 0;

    snprintf(from, sizeof from, "%s/table%d", folder, index);
    snprintf(to, sizeof to, "%s/table%d_copy", folder, index);
    table = readTableFile(from, status);
    writeTableFile(to, table, status);
    copy = readTableFile(to, status);
    same = holds(copy, &stars, status);
    kelAnnul(copy, status);
    kelAnnul(table, status);
    return same;
}

/* A thread of the pool. Its reports stay with it (see Threads in fyr.h):
 * it shows them itself when a copy fails. */
static void *copyFiles(void *argument) {
    CopyPool *pool = argument;
    int index = 0;
    while ((index = takeFile(pool)) >= 0) {
        int status = 0;
        if (copyFile(pool->folder, index, &status)) continue;
        fprintf(stderr, "demo_safety: the copy of table%d.fit is wrong or failed\n", index);
        flushErrors(&status);
        pthread_mutex_lock(&pool->mutex);
        ++pool->failures;
        pthread_mutex_unlock(&pool->mutex);
    }
    return NULL;
}

/* 5. Calls on different files run at once: the pool's threads read and
 *    write their files in parallel. */
static int showThreads(const char *folder) {
    char path[PATHLEN];
    pthread_t threads[NTHREAD];
    CopyPool pool;
    int status = 0, index = 0, started = 0;

    for (index = 0; index < NFILE; ++index) {
        Stars stars = starsOf(index);
        int table = makeTable(&stars, &status);
        snprintf(path, sizeof path, "%s/table%d", folder, index);
        writeTableFile(path, table, &status);
        kelAnnul(table, &status);
    }
    if (expectSuccess("Writing the tables to copy", &status) != 0) return 1;

    pool.folder = folder;
    pool.next = 0;
    pool.failures = 0;
    pthread_mutex_init(&pool.mutex, NULL);
    for (started = 0; started < NTHREAD; ++started)
        if (pthread_create(&threads[started], NULL, copyFiles, &pool) != 0) break;
    for (index = 0; index < started; ++index)
        pthread_join(threads[index], NULL);
    pthread_mutex_destroy(&pool.mutex);
    if (started < NTHREAD || pool.failures != 0) {
        fprintf(stderr, "demo_safety: %d threads started, %d copies failed\n", started,
                pool.failures);
        return 1;
    }
    printf("%d threads copied %d table files at once; every copy holds its %d rows.\n", NTHREAD,
           NFILE, NROW);
    return 0;
}

int main(int argc, char **argv) {
    const char *folder = argc > 1 ? argv[1] : ".";
    char path[PATHLEN];
    Stars stars = starsOf(0);
    int status = 0, table = 0, failed = 0;

    /* The file of the first steps: FOLDER/stars.fit. */
    snprintf(path, sizeof path, "%s/stars", folder);
    table = makeTable(&stars, &status);
    writeTableFile(path, table, &status);
    kelAnnul(table, &status);
    if (expectSuccess("Writing stars.fit", &status) != 0) return 1;

    printf("1. A write to a file opened read-only\n");
    failed |= showReadOnly(path);
    printf("\n2. Two writers of one file\n");
    failed |= showSecondWriter(path);
    printf("\n3. An overwrite keeps the old file until the new one is closed\n");
    failed |= showOverwrite(folder, path, "stars");
    printf("\n4. Provenance that a FITS header cannot hold\n");
    failed |= showProvenanceRefusal(folder);
    printf("\n5. Many files on many threads\n");
    failed |= showThreads(folder);
    return failed ? 1 : 0;
}
