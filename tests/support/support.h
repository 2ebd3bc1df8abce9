// Shared test helpers: temporary folders, what the error and message
// service holds and shows, and outside readers of FITS files.
#ifndef FYR_TESTS_SUPPORT_H
#define FYR_TESTS_SUPPORT_H

#include <functional>
#include <string>
#include <vector>

namespace fyrtest {

// A fresh folder under the system's temporary folder, removed with its
// contents at the end of its scope. The process works inside it meanwhile,
// so relative paths name files in it.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }

  private:
    std::string path_;
    std::string previous_;
};

// Captures what the message and error services show, for its scope.
class Shown {
  public:
    Shown();
    ~Shown();
    Shown(const Shown &) = delete;
    Shown &operator=(const Shown &) = delete;
    std::vector<std::string> messages;
    std::vector<std::string> errors;
};

struct Report {
    std::string name;
    std::string text;
    int status;
};

// The pending reports, oldest first; the texts alone; and discarding them.
std::vector<Report> pendingReports();
std::vector<std::string> pendingTexts();
void discardReports();

// Runs `body` as the work that instructionsOf counts.
void countedWork(const std::function<void()> &body);

// The instructions that countedWork's bodies run in the test `test` of
// this program (a DISABLED_ one, run for this alone) with `environment`
// ("NAME=VALUE ..."), counted by valgrind's callgrind in a process of
// their own: the same count on every run, however loaded the machine. -1
// when nothing can count them here (no valgrind, or a program built with a
// sanitizer, which valgrind cannot run); 0, with a failure of the calling
// test, when that run fails. Only a ratio of two counts means anything: the
// cost of a large case against a small one, which a pass that is quadratic
// in its size cannot keep near the ratio of the sizes.
long long instructionsOf(const std::string &test, const std::string &environment);

// The bytes this process reads (from files and pipes, as the kernel counts
// them in /proc/self/io) while `body` runs: what a read twice costs twice.
long long bytesReadBy(const std::function<void()> &body);

// Runs a shell command, returning its standard output and error; exit code
// in *exitCode.
std::string run(const std::string &command, int *exitCode);

// fitsverify's verdict on a file: empty when it finds no errors, otherwise
// its report. Tests that need it skip when the tool is missing.
bool haveFitsverify();
std::string fitsverifyErrors(const std::string &path);

// Every free FITS unit reserved for its scope (the allocator's report of
// the last, failed attempt discarded), so that CFITSIO has no unit left to
// give; all are released at the end.
class FullUnitTable {
  public:
    FullUnitTable();
    ~FullUnitTable();
    FullUnitTable(const FullUnitTable &) = delete;
    FullUnitTable &operator=(const FullUnitTable &) = delete;
    std::size_t size() const { return units_.size(); }

  private:
    std::vector<int> units_;
};

// A small file system of its own (a tmpfs of `bytes`) mounted at a fresh
// folder, for the faults of a full or read-only disk; it is unmounted at
// the end of its scope. Mounting needs root: when it cannot be mounted,
// mounted() is false and why() says why, for a test to skip.
class ScratchDisk {
  public:
    explicit ScratchDisk(long bytes = 65536);
    ~ScratchDisk();
    ScratchDisk(const ScratchDisk &) = delete;
    ScratchDisk &operator=(const ScratchDisk &) = delete;
    bool mounted() const { return mounted_; }
    const std::string &why() const { return why_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }
    // Fills the disk to the last byte with a filler file; makeRoom frees
    // `bytes` of it again.
    void fill();
    void makeRoom(long bytes);
    // Mounts the disk again read-only; false when that fails.
    bool makeReadOnly();

  private:
    std::string path_;
    std::string why_;
    bool mounted_ = false;
};

// Standard input replaced, for its scope: by a pseudo-terminal on which a
// user has typed `lines` and then the terminal's end-of-input (without
// echo); by piped(), a pipe that holds `lines` and then ends, as a file or
// another program's output given to the program; by closed(), nothing at
// all. What was left unread is dropped at the end.
class StandardInput {
  public:
    explicit StandardInput(const std::string &lines);
    static StandardInput piped(const std::string &lines);
    static StandardInput closed();
    ~StandardInput();
    StandardInput(const StandardInput &) = delete;
    StandardInput &operator=(const StandardInput &) = delete;
    StandardInput(StandardInput &&other) noexcept;
    // What is still unread, up to the end-of-input (reads it).
    std::string unread();

  private:
    StandardInput() = default;
    // Makes `input` standard input and closes it.
    static void becomeStandardInput(int input);
    int saved_ = -1;
    int terminal_ = -1; // the pseudo-terminal's master side, kept open
    bool active_ = true;
};

// A standard input that gives no answer, for the tests of what a prompt
// does without one: `make` installs it; `unread` is what it must still
// hold afterwards.
struct UnansweredInput {
    const char *label;
    std::function<StandardInput()> make;
    bool terminal;
    std::string unread;
};

// Standard input closed; a pipe holding `pipedLines`; and a terminal on
// which `typedLines` (no answer in them) were typed before its end of
// input.
std::vector<UnansweredInput> unansweredInputs(const std::string &pipedLines,
                                              const std::string &typedLines);

// Ends the process (SIGALRM) when its scope lasts longer than `seconds`:
// a test of code that waits for input fails instead of hanging.
class Deadline {
  public:
    explicit Deadline(unsigned seconds);
    ~Deadline();
    Deadline(const Deadline &) = delete;
    Deadline &operator=(const Deadline &) = delete;
};

// Whether /usr/bin/python3 can import astropy.
bool haveAstropy();

// Writes a FITS file with CFITSIO directly: a primary HDU of `cards`
// (each an 80-column card after the structural keywords), used as fixtures.
void writePrimaryWithCards(const std::string &path, const std::vector<std::string> &cards);

// The bytes of an HDU written byte by byte, as CFITSIO would never write
// it: the `cards` each blank padded to 80 characters, an END card unless
// `end` is false, and `data`, header and data each in whole 2880-byte
// blocks (the data zero filled).
std::string rawHduBytes(const std::vector<std::string> &cards, const std::string &data = "",
                        bool end = true);

// Appends to `path` (made when missing) the raw HDU of `cards` (with END)
// and `dataBytes` zero bytes of data.
void appendRawHdu(const std::string &path, const std::vector<std::string> &cards,
                  long dataBytes = 0);

// Appends to `path` a binary table EVENTS of one J column A and three rows
// (zero), written byte by byte: a table for names that filter or select.
void appendEventsTable(const std::string &path);

} // namespace fyrtest

#endif
