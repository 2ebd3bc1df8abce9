/*
 * Gives tests surroundings they can spoil: a temporary working folder, a small disk, a replaced
 * standard input, captured output, a full unit table and a time limit. Each is set up by a
 * constructor and undone by its destructor, so a test that ends early still cleans up. Several of
 * them change state of the whole process, such as the current folder, descriptor 0 or the alarm,
 * so nested ones of a kind must end in reverse order. The free functions read pending reports, run
 * shell commands, write FITS files byte by byte, and measure the instructions or bytes read by a
 * piece of work.
 */
#include "support.h"

#include <fyrenv/errors.h>
#include <fyrenv/units.h>

#include <gtest/gtest.h>

#include <fitsio.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace fyrtest {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "fyrtest-XXXXXX").string();
    // mkdtemp replaces the X's in the string itself, so it needs writable storage and `made`
    // points into pattern.
    char *made = mkdtemp(pattern.data());
    if (made == nullptr) throw std::runtime_error("cannot make a temporary folder");
    path_ = made;
    previous_ = std::filesystem::current_path().string();
    std::filesystem::current_path(path_);
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The test must leave the folder before it is removed. The error_code forms keep the
    // destructor from throwing when either step fails.
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(path_, ignored);
}

// A failure does not throw: it leaves the reason in why_ and mounted_ unset, so that a test
// without the rights to mount can find out.
ScratchDisk::ScratchDisk(long bytes) {
    std::string pattern = (std::filesystem::temp_directory_path() / "fyrdisk-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        why_ = "cannot make a folder to mount on";
        return;
    }
    path_ = pattern;
    std::string options = "size=" + std::to_string(bytes);
    if (mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) != 0) {
        // The message is built before rmdir, which could overwrite errno.
        why_ = std::string("cannot mount a small tmpfs (needs root): ") + std::strerror(errno);
        rmdir(path_.c_str());
        return;
    }
    mounted_ = true;
}

ScratchDisk::~ScratchDisk() {
    // Without a mount there is nothing to undo, as the constructor has already removed its folder.
    if (!mounted_) return;
    umount(path_.c_str());
    rmdir(path_.c_str());
}

// Writes whole blocks until one is refused, then single bytes. The file stays on the disk, and
// makeRoom() later shortens it.
void ScratchDisk::fill() {
    int fd = open(file("filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::array<char, 4096> block{};
    while (fd >= 0 && write(fd, block.data(), block.size()) > 0) {
    }
    // The last partial block, byte by byte, so that not one byte is left.
    while (fd >= 0 && write(fd, block.data(), 1) > 0) {
    }
    if (fd >= 0) close(fd);
}

void ScratchDisk::makeRoom(long bytes) {
    struct stat info;
    if (stat(file("filler").c_str(), &info) != 0) return;
    // Cuts the filler by `bytes`, and to nothing when it is smaller: 10000 bytes less 4096 leave
    // 5904, but 3000 less 4096 leave 0.
    off_t size = info.st_size > bytes ? info.st_size - bytes : 0;
    if (truncate(file("filler").c_str(), size) != 0) return;
}

bool ScratchDisk::makeReadOnly() {
    // MS_REMOUNT changes the flags of the existing mount, so the files on it stay. The system
    // refuses while a file there is open for writing.
    return mount("tmpfs", path_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

namespace {
// The context is the Shown that installed this sink. Lines of OUTPUT_ERRORS go to its errors,
// those of any other stream to its messages.
void capture(int stream, const char *line, void *context) {
    auto *shown = static_cast<Shown *>(context);
    (stream == OUTPUT_ERRORS ? shown->errors : shown->messages).emplace_back(line);
}
} // namespace

Shown::Shown() {
    setOutputSink(capture, this);
}
// The sink holds a pointer to this object, so it must be taken off before the object goes.
Shown::~Shown() {
    setOutputSink(nullptr, nullptr);
}

// Puts `input` at descriptor 0 and gives up its old number. dup2 closes what was there, so the
// caller must have saved a copy first.
void StandardInput::becomeStandardInput(int input) {
    // With standard input closed, `input` may already be it.
    if (input != STDIN_FILENO) {
        dup2(input, STDIN_FILENO);
        close(input);
    }
}

// saved_ is a copy of the standard input replaced (-1 when there was none);
// active_ is false once moved from. O_NOCTTY: the terminal never becomes
// the test's controlling terminal.
StandardInput::StandardInput(const std::string &lines) : saved_(dup(STDIN_FILENO)) {
    terminal_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (terminal_ < 0 || grantpt(terminal_) != 0 || unlockpt(terminal_) != 0)
        throw std::runtime_error("cannot make a pseudo-terminal");
    int user = open(ptsname(terminal_), O_RDWR | O_NOCTTY);
    termios settings{};
    if (user < 0 || tcgetattr(user, &settings) != 0)
        throw std::runtime_error("cannot open the pseudo-terminal");
    // With echo on, the terminal would send the typed lines back to its other end. This must be
    // set before the write, because echoing happens as input arrives.
    settings.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(user, TCSANOW, &settings);
    // Answers of a test fit the terminal's input queue, so the write cannot
    // block.
    std::string typed = lines + static_cast<char>(settings.c_cc[VEOF]);
    if (write(terminal_, typed.data(), typed.size()) != static_cast<ssize_t>(typed.size()))
        throw std::runtime_error("cannot type on the pseudo-terminal");
    becomeStandardInput(user);
}

StandardInput StandardInput::piped(const std::string &lines) {
    StandardInput input;
    input.saved_ = dup(STDIN_FILENO);
    int ends[2];
    if (pipe(ends) != 0) throw std::runtime_error("cannot make a pipe");
    // Lines of a test fit the pipe's buffer, so the write cannot block.
    if (write(ends[1], lines.data(), lines.size()) != static_cast<ssize_t>(lines.size()))
        throw std::runtime_error("cannot fill the pipe");
    // With the writing end closed, a reader gets end of file after the last line instead of
    // waiting for more.
    close(ends[1]);
    becomeStandardInput(ends[0]);
    return input;
}

StandardInput StandardInput::closed() {
    StandardInput input;
    input.saved_ = dup(STDIN_FILENO);
    // Descriptor 0 is now free, so the next file opened by the process takes that number until the
    // destructor puts the saved input back.
    close(STDIN_FILENO);
    return input;
}

// Both objects now hold the same descriptor numbers; clearing active_ in the source keeps them
// from being restored and closed twice.
StandardInput::StandardInput(StandardInput &&other) noexcept
    : saved_(other.saved_), terminal_(other.terminal_), active_(other.active_) {
    other.active_ = false;
}

StandardInput::~StandardInput() {
    if (!active_) return;
    // There was no standard input to begin with, so restoring means closing the one put in its
    // place.
    if (saved_ < 0) {
        close(STDIN_FILENO);
    } else {
        dup2(saved_, STDIN_FILENO);
        close(saved_);
    }
    if (terminal_ >= 0) close(terminal_);
}

// A terminal whose end-of-input has been read already has nothing more to
// give: the wait for a further line is bounded.
std::string StandardInput::unread() {
    // Takes what is left, so a second call finds it gone. The loop ends at end of file, on a read
    // error, as with a closed descriptor, or after half a second without input.
    std::string text;
    char chunk[256];
    pollfd input{STDIN_FILENO, POLLIN, 0};
    ssize_t n = 1;
    while (n > 0 && poll(&input, 1, 500) == 1 && (n = read(STDIN_FILENO, chunk, sizeof chunk)) > 0)
        text.append(chunk, static_cast<std::size_t>(n));
    return text;
}

std::vector<UnansweredInput> unansweredInputs(const std::string &pipedLines,
                                              const std::string &typedLines) {
    // Each entry holds a function and not a finished input, because making a StandardInput
    // replaces descriptor 0 at once. The lines are captured by value since the functions outlive
    // this call's arguments.
    return {{"closed", [] { return StandardInput::closed(); }, false, ""},
            {"a pipe", [=] { return StandardInput::piped(pipedLines); }, false, pipedLines},
            {"a terminal at its end", [=] { return StandardInput(typedLines); }, true, ""}};
}

// When the time runs out, SIGALRM ends the whole process unless it is handled. A process has one
// alarm, so a second Deadline replaces the first and its end cancels both.
Deadline::Deadline(unsigned seconds) {
    alarm(seconds);
}

Deadline::~Deadline() {
    alarm(0);
}

// Copies the reports and leaves them pending.
std::vector<Report> pendingReports() {
    std::vector<Report> reports;
    for (int i = 0; i < pendingErrorCount(); ++i)
        reports.push_back({pendingErrorName(i), pendingErrorText(i), pendingErrorStatus(i)});
    return reports;
}

std::vector<std::string> pendingTexts() {
    std::vector<std::string> texts;
    for (const Report &report : pendingReports())
        texts.push_back(report.text);
    return texts;
}

void discardReports() {
    // Annul level by level until nothing is pending: tests may leave marks.
    int status = 0;
    // The guard ends the loop after 100 levels even if something stays pending.
    for (int guard = 0; pendingErrorCount() > 0 && guard < 100; ++guard) {
        annulErrors(&status);
        if (pendingErrorCount() > 0) releaseErrors();
    }
}

// The redirection is added to the end of the text, so in a list of commands it covers the last
// one. The exit code is -1 when the pipe cannot be opened or the shell does not exit normally.
std::string run(const std::string &command, int *exitCode) {
    std::string output;
    FILE *pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        *exitCode = -1;
        return output;
    }
    std::array<char, 4096> chunk;
    size_t n;
    // The output is read to its end before pclose, or a command that fills the pipe would wait for
    // a reader while pclose waits for it.
    while ((n = fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
        output.append(chunk.data(), n);
    int rc = pclose(pipe);
    *exitCode = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return output;
}

FullUnitTable::FullUnitTable() {
    // Takes units until getUnit fails. That last call gave no unit, so it is not recorded, and the
    // report it left is discarded below.
    for (int status = 0; status == 0;) {
        int unit = 0;
        getUnit(&unit, &status);
        if (status == 0) units_.push_back(unit);
    }
    discardReports();
}

FullUnitTable::~FullUnitTable() {
    int status = 0;
    for (int unit : units_)
        releaseUnit(unit, &status);
}

bool haveFitsverify() {
    int rc = 0;
    run("command -v fitsverify", &rc);
    return rc == 0;
}

// An empty result means the file passed: both the message and a zero exit code are required,
// otherwise the full output is returned. The path stands in single quotes, so it must not contain
// one.
std::string fitsverifyErrors(const std::string &path) {
    int rc = 0;
    std::string output = run("fitsverify -e -q '" + path + "'", &rc);
    return output.find("verification OK") != std::string::npos && rc == 0 ? "" : output;
}

bool haveAstropy() {
    int rc = 0;
    run("/usr/bin/python3 -c 'import astropy.io.fits'", &rc);
    return rc == 0;
}

void writePrimaryWithCards(const std::string &path, const std::vector<std::string> &cards) {
    fitsfile *fptr = nullptr;
    int fstat = 0;
    // fits_create_file refuses a file that already exists.
    std::remove(path.c_str());
    fits_create_file(&fptr, path.c_str(), &fstat);
    long naxes[1] = {0};
    fits_write_grphdr(fptr, 1, 8, 0, naxes, 0, 1, 1, &fstat);
    for (const std::string &card : cards)
        fits_write_record(fptr, card.c_str(), &fstat);
    fits_close_file(fptr, &fstat);
    // CFITSIO's writing calls do nothing once the status is set, so one check at the end covers
    // them all.
    if (fstat != 0) throw std::runtime_error("cannot write fixture " + path);
}

// Builds an HDU without CFITSIO, so cards can be malformed or END left out. Cards are padded or
// cut to 80 characters, the header is filled with blanks and the data with zeros to multiples of
// 2880. Eleven cards and END make 960 bytes, hence 2880; with 12 bytes of data the whole is 5760.
std::string rawHduBytes(const std::vector<std::string> &cards, const std::string &data, bool end) {
    constexpr std::size_t BLOCK = 2880;
    std::string bytes;
    for (const std::string &card : cards)
        bytes += (card + std::string(80, ' ')).substr(0, 80);
    if (end) bytes += "END" + std::string(77, ' ');
    bytes.resize((bytes.size() + BLOCK - 1) / BLOCK * BLOCK, ' ');
    std::string padded = data;
    padded.resize((padded.size() + BLOCK - 1) / BLOCK * BLOCK, '\0');
    return bytes + padded;
}

void appendRawHdu(const std::string &path, const std::vector<std::string> &cards, long dataBytes) {
    std::ofstream(path, std::ios::binary | std::ios::app)
        << rawHduBytes(cards, std::string(static_cast<std::size_t>(dataBytes), '\0'));
}

// Three rows of one 4-byte integer make the 12 bytes of data passed at the end, all zero.
void appendEventsTable(const std::string &path) {
    appendRawHdu(path,
                 {"XTENSION= 'BINTABLE'", "BITPIX  =                    8",
                  "NAXIS   =                    2", "NAXIS1  =                    4",
                  "NAXIS2  =                    3", "PCOUNT  =                    0",
                  "GCOUNT  =                    1", "TFIELDS =                    1",
                  "TTYPE1  = 'A'", "TFORM1  = 'J'", "EXTNAME = 'EVENTS'"},
                 12);
}

// Out of line and by a plain name, so that callgrind can count from its
// entry to its return alone.
extern "C" __attribute__((noinline)) void fyrtest_counted_work(const std::function<void()> *body) {
    (*body)();
}

// Work passed here runs inside the function that instructionsOf() names to callgrind, so a test's
// preparations are not counted.
void countedWork(const std::function<void()> &body) {
    fyrtest_counted_work(&body);
}

// Runs the named test of this same program again under callgrind and reads the count from its
// output. The result is -1 where no measurement is possible, and 0 with a test failure added when
// the counted run goes wrong.
long long instructionsOf(const std::string &test, const std::string &environment) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    (void)test, (void)environment;
    return -1;
#else
    int exitCode = 0;
    run("valgrind --version", &exitCode);
    std::error_code error;
    std::string self = std::filesystem::read_symlink("/proc/self/exe", error).string();
    if (exitCode != 0 || error) return -1;
    std::string output =
        run(environment + " valgrind --tool=callgrind --callgrind-out-file=/dev/null" +
                " --toggle-collect=fyrtest_counted_work '" + self +
                "' --gtest_also_run_disabled_tests --gtest_filter=" + test,
            &exitCode);
    const std::string collected = "Collected : ";
    // Searches from the end, because the test's own output comes before the summary.
    std::size_t at = output.rfind(collected);
    if (exitCode != 0 || at == std::string::npos) {
        ADD_FAILURE() << "the counted run of " << test << " failed (exit " << exitCode << "):\n"
                      << output;
        return 0;
    }
    return std::atoll(output.c_str() + at + collected.size());
#endif
}

namespace {

// The file holds pairs of a name and a number; rchar counts bytes passed by read calls, whether or
// not they came from the disk.
long long bytesReadSoFar() {
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return -1;
}

} // namespace

// The difference takes in the first look at the counter itself, so even an empty body gives a few
// bytes.
long long bytesReadBy(const std::function<void()> &body) {
    long long before = bytesReadSoFar();
    body();
    return bytesReadSoFar() - before;
}

} // namespace fyrtest
