// Dataset history service: open datasets and their histories.
//
// Given and returned as history.h states. Notes:
// 1. All datasets live in one table under one lock. The lock is let go
//    before historyOutput calls its callback, with the lines copied out, so
//    a callback may call the service again.
// 2. historyOutput hands the lines over in batches of LINES_PER_CALL, the
//    way a service reading them from a file would: callbacks must not count
//    on getting all of a record's lines in one call.
// 3. Texts are kept without their trailing blanks; historyInfo pads them
//    again to the caller's width.
#include "kel/texts.h"
#include "strings/string_views.h"
#include "support/boundary.h"
#include "support/fortran_length.h"
#include <fyrenv/history.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace {

// Largest number of lines in one callback call of historyOutput. A record of 20 lines goes out as
// 8, 8 and 4.
constexpr int LINES_PER_CALL = 8;
// Counted after trailing blanks are dropped. The report in historyOpen spells the limit out as "8
// characters", so the two must change together.
constexpr std::size_t MODE_LENGTH = 8;

struct Record {
    std::string date;
    std::string application;
    std::string user;
    std::string host;
    // Line length in characters, 1 to HISTORY__MAXWIDTH once historyAddRecord has checked it. No
    // entry of `lines` is longer, and the padding in historyOutput relies on that.
    int width = 0;
    std::string reference;
    std::vector<std::string> lines;
};

struct Dataset {
    std::string reference;
    std::string created;
    std::string mode;
    // Record n sits at index n - 1. Records are only ever appended, so a number once returned
    // keeps naming the same record while the dataset is open.
    std::vector<Record> records;
};

// Guards both `datasets` and `lastDataset`. Pointers from find and recordOf point into the table,
// so they may be used only while this is held: a close or an added record can invalidate them.
std::mutex lock;
std::map<int, Dataset> datasets;
// The highest identifier handed out, 0 before the first. It never goes down, so closing a dataset
// does not free its number.
int lastDataset = 0;

// Copies the text into a string of its own, so what is stored does not depend on the caller's
// buffer after the call.
std::string given(const char *text) {
    return std::string(env::withoutTrailingBlanks(kel::inputText(text)));
}

// Tokens named in `text` must be set just before this call, because reportError expands them and
// then clears them all. The status is set first, as reportError expects of its caller.
void report(const char *text, int *status) {
    *status = ERR__GENERAL;
    reportError(" ", text, status);
}

// The current time in UTC in the 24-character date layout.
std::string now() {
    static const char *const months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                         "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    // Seconds and milliseconds both come from this one reading, so the fraction belongs to the
    // second printed. A count ending in 41250 ms gives .250.
    auto time = std::chrono::system_clock::now();
    auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count() %
        1000;
    std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%s-%02d %02d:%02d:%02d.%03d", utc.tm_year + 1900,
                  months[utc.tm_mon], utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<int>(millis));
    return text;
}

// Compares `date` with a pattern in which d stands for a digit, M for a capital letter and any
// other character for itself, then looks the month up by name.
bool isDate(std::string_view date) {
    static constexpr std::string_view layout = "dddd-MMM-dd dd:dd:dd.ddd";
    static constexpr std::string_view months = "JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC";
    // Must come before the loop, which indexes `date` by positions of the layout.
    if (date.size() != layout.size()) return false;
    for (std::size_t i = 0; i < layout.size(); ++i) {
        char c = date[i];
        bool fits = layout[i] == 'd'   ? c >= '0' && c <= '9'
                    : layout[i] == 'M' ? c >= 'A' && c <= 'Z'
                                       : c == layout[i];
        if (!fits) return false;
    }
    // The names are run together, so a match counts only where a name starts, at a multiple of 3.
    // "FEB" is found at 3 and accepted; "ANF" is found at 1, across JAN and FEB, and refused.
    std::size_t month = months.find(date.substr(5, 3));
    return month != std::string_view::npos && month % 3 == 0;
}

// `text` as a date: now when null, otherwise checked against the layout.
bool dateOf(const char *text, const char *routine, std::string *date, int *status) {
    // Only a null pointer means now. A text of blanks goes through the check and is refused.
    if (text == nullptr) {
        *date = now();
        return true;
    }
    *date = given(text);
    if (isDate(*date)) return true;
    setToken("ROUTINE", routine);
    setToken("DATE", kel::printable(*date).c_str());
    report("^ROUTINE: \"^DATE\" is not a date laid out as 2009-JAN-05 13:22:41.000.", status);
    return false;
}

// The open dataset `id`, or null after a report. The caller holds the lock.
Dataset *find(int id, const char *routine, int *status) {
    auto found = datasets.find(id);
    if (found != datasets.end()) return &found->second;
    setToken("ROUTINE", routine);
    setTokenInt("ID", id);
    report("^ROUTINE: the identifier ^ID names no open dataset.", status);
    return nullptr;
}

// Record `record` (from 1) of `dataset`, or null after a report.
Record *recordOf(Dataset &dataset, int record, const char *routine, int *status) {
    int count = static_cast<int>(dataset.records.size());
    // With 3 records, record 3 gives records[2], while 0 and 4 are reported.
    if (record >= 1 && record <= count) return &dataset.records[record - 1];
    setToken("ROUTINE", routine);
    setTokenInt("RECORD", record);
    setTokenInt("COUNT", count);
    report("^ROUTINE: there is no history record ^RECORD; the history has ^COUNT.", status);
    return nullptr;
}

// Fills exactly `length` characters and adds no terminator: "NORMAL" into 8 gives six letters and
// two blanks, into 4 gives "NORM". A length of 0 or less leaves `value` untouched.
void putPadded(std::string_view text, char *value, int length) {
    if (length <= 0) return;
    std::size_t room = static_cast<std::size_t>(length);
    std::size_t copied = text.copy(value, std::min(room, text.size()));
    std::fill(value + copied, value + room, ' ');
}

} // namespace

extern "C" {

int historyOpen(const char *reference, const char *created, const char *mode, int *status) {
    if (*status != 0) return 0;
    return env::atBoundary("historyOpen", status, [&] {
        Dataset dataset;
        dataset.reference = given(reference);
        dataset.mode = mode != nullptr ? given(mode) : "NORMAL";
        if (dataset.mode.size() > MODE_LENGTH) {
            setToken("MODE", kel::printable(dataset.mode).c_str());
            report("historyOpen: the update mode \"^MODE\" has more than 8 characters.", status);
            return 0;
        }
        if (!dateOf(created, "historyOpen", &dataset.created, status)) return 0;
        std::lock_guard<std::mutex> held(lock);
        // Tested before adding 1, since going past INT_MAX would overflow a signed int.
        if (lastDataset == INT_MAX) {
            report("historyOpen: no dataset identifiers are left.", status);
            return 0;
        }
        // The counter moves only after the insertion has succeeded, so running out of memory here
        // uses up no identifier.
        datasets.emplace(lastDataset + 1, std::move(dataset));
        return ++lastDataset;
    });
}

void historyClose(int dataset, int *status) {
    if (dataset == 0) return;
    env::atBoundary("historyClose", status, [&] {
        std::lock_guard<std::mutex> held(lock);
        // The erase runs whatever the status, so cleanup works after an earlier error. When
        // nothing was erased, find is called only for its report, and is skipped if a status is
        // already set so that the first error stands.
        if (datasets.erase(dataset) == 0 && *status == 0) find(dataset, "historyClose", status);
    });
}

int historyAddRecord(int dataset, const char *date, const char *application, const char *user,
                     const char *host, int width, const char *reference, int *status) {
    if (*status != 0) return 0;
    return env::atBoundary("historyAddRecord", status, [&] {
        Record record;
        if (!dateOf(date, "historyAddRecord", &record.date, status)) return 0;
        if (width < 1 || width > HISTORY__MAXWIDTH) {
            setTokenInt("WIDTH", width);
            setTokenInt("MAX", HISTORY__MAXWIDTH);
            report("historyAddRecord: a record's width must be 1 to ^MAX, not ^WIDTH.", status);
            return 0;
        }
        record.application = given(application);
        record.user = given(user);
        record.host = given(host);
        record.width = width;
        // The texts are checked and copied before the lock is taken, which keeps the time under it
        // short.
        std::lock_guard<std::mutex> held(lock);
        Dataset *found = find(dataset, "historyAddRecord", status);
        if (found == nullptr) return 0;
        // The dataset's name is copied into the record here, which is why this step waits until
        // the dataset has been found under the lock.
        record.reference = reference != nullptr ? given(reference) : found->reference;
        found->records.push_back(std::move(record));
        // The size after the append is the new record's number, counted from 1.
        return static_cast<int>(found->records.size());
    });
}

void historyAddText(int dataset, int record, const char *line, int *status) {
    if (*status != 0) return;
    env::atBoundary("historyAddText", status, [&] {
        std::string text = given(line);
        std::lock_guard<std::mutex> held(lock);
        Dataset *found = find(dataset, "historyAddText", status);
        // recordOf is tried only when the dataset was found, so a failure leaves one report, not
        // two.
        Record *entry =
            found != nullptr ? recordOf(*found, record, "historyAddText", status) : nullptr;
        if (entry == nullptr) return;
        // Trailing blanks are already gone, so "abc" followed by blanks fits a width of 3. A
        // longer line is refused whole and the record stays as it was.
        if (text.size() > static_cast<std::size_t>(entry->width)) {
            setTokenInt("LENGTH", env::lengthOf(text));
            setTokenInt("WIDTH", entry->width);
            report("historyAddText: a line of ^LENGTH characters is longer than the record's "
                   "width of ^WIDTH.",
                   status);
            return;
        }
        entry->lines.push_back(std::move(text));
    });
}

void historyInfo(int dataset, const char *item, int record, char *value, int length, int *status) {
    if (*status != 0) return;
    env::atBoundary("historyInfo", status, [&] {
        std::string name = given(item);
        // Item names are compared in upper case below, so "width" and "WIDTH" ask for the same
        // item.
        std::transform(name.begin(), name.end(), name.begin(), env::upperCaseOf);
        std::lock_guard<std::mutex> held(lock);
        Dataset *found = find(dataset, "historyInfo", status);
        if (found == nullptr) return;
        std::string text;
        bool known = true;
        // Record 0 must be handled before recordOf, which would report it as missing.
        if (record == 0) {
            if (name == "CREATED") {
                text = found->created;
            } else if (name == "MODE") {
                text = found->mode;
            } else {
                known = false;
            }
        } else {
            const Record *entry = recordOf(*found, record, "historyInfo", status);
            if (entry == nullptr) return;
            if (name == "DATE") {
                text = entry->date;
            } else if (name == "APPLICATION") {
                text = entry->application;
            } else if (name == "USER") {
                text = entry->user;
            } else if (name == "HOST") {
                text = entry->host;
            } else if (name == "WIDTH") {
                text = std::to_string(entry->width);
            } else if (name == "REFERENCE") {
                text = entry->reference;
            } else {
                known = false;
            }
        }
        if (!known) {
            setToken("ITEM", kel::printable(name).c_str());
            setToken("WHICH", record == 0 ? "the history as a whole" : "a history record");
            report("historyInfo: \"^ITEM\" is no item of ^WHICH.", status);
            return;
        }
        // Reached only when the item was found; after any report `value` is left as the caller had
        // it.
        putPadded(text, value, length);
    });
}

void historyRecordCount(int dataset, int *count, int *status) {
    if (*status != 0) return;
    env::atBoundary("historyRecordCount", status, [&] {
        std::lock_guard<std::mutex> held(lock);
        Dataset *found = find(dataset, "historyRecordCount", status);
        // `count` is left unchanged when the dataset is not open.
        if (found != nullptr) *count = static_cast<int>(found->records.size());
    });
}

// The callback is a Fortran routine: its last argument is a hidden length.
static_assert(std::is_same_v<HistoryCallback,
                             void (*)(const int *, const char *, int *, env::FortranLength)>);

void historyOutput(int dataset, int record, HistoryCallback callback, int *status) {
    if (*status != 0) return;
    env::atBoundary("historyOutput", status, [&] {
        if (callback == nullptr) {
            report("historyOutput: no callback was given.", status);
            return;
        }
        // The lines end to end, each padded to the record's width.
        std::string text;
        int width = 0;
        int count = 0;
        {
            // The lock lasts to the end of this block. `entry` must not be used after it, so the
            // width and the line count are copied out along with the text.
            std::lock_guard<std::mutex> held(lock);
            Dataset *found = find(dataset, "historyOutput", status);
            const Record *entry =
                found != nullptr ? recordOf(*found, record, "historyOutput", status) : nullptr;
            if (entry == nullptr) return;
            width = entry->width;
            count = static_cast<int>(entry->lines.size());
            text.reserve(static_cast<std::size_t>(width) * entry->lines.size());
            for (const std::string &line : entry->lines) {
                text += line;
                // Adds the blanks that bring this line up to the full width: "abc" in a width of
                // 10 gets 7. The subtraction cannot go below zero, because historyAddText refuses
                // longer lines.
                text.resize(text.size() + static_cast<std::size_t>(width) - line.size(), ' ');
            }
        }
        // The status is tested before each batch, so one set by the callback ends the calls and
        // goes back to the caller. A record without lines makes no call.
        for (int first = 0; first < count && *status == 0; first += LINES_PER_CALL) {
            int nlines = std::min(LINES_PER_CALL, count - first);
            // Each line takes exactly `width` characters, so a batch starts at first * width. With
            // width 72, the batches of a 20-line record start at 0, 576 and 1152.
            callback(&nlines, text.data() + static_cast<std::size_t>(first) * width, status,
                     static_cast<env::FortranLength>(width));
        }
    });
}

} // extern "C"
