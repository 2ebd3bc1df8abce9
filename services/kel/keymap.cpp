// KeyMap: named values kept in the order their keys were first put.
//
// Given and returned as kel.h states. Notes:
// 1. Keys are case-sensitive, 1 to 200 characters once trailing blanks are
//    dropped; a blank or longer key is reported. Putting a key that is there
//    replaces its value (of any type) and keeps its place in the order.
// 2. Entries hold integers, 64-bit integers, doubles, texts or objects,
//    each a scalar or a vector (a vector may be empty); a logical is held
//    as the integer 1 or 0. A text keeps its leading blanks and
//    loses its trailing ones. The comment given with a value is kept but not
//    read back.
// 3. An object entry holds a reference of its own: the object lives as long
//    as the entry even when the caller annuls the identifier it put.
//    kelMapGet0A makes a new identifier, in the current context, which the
//    caller annuls. A KeyMap put into itself, directly or not, is never
//    released.
// 4. Reading as another type converts, or reports:
//      integer -> double   exactly        integer -> text  decimal
//      64-bit  -> integer  when in range  64-bit  -> double  nearest
//      integer -> 64-bit   exactly        64-bit  -> text    decimal
//      double  -> integer  to the nearest integer, when in range (64-bit
//                          too)
//      double  -> text     shortest text that reads back exactly
//      text    -> integer  when it holds a decimal integer (64-bit too)
//      integer -> logical  non-zero is true (64-bit too)
//      text    -> double   when it holds a number
//    An object converts to nothing, and nothing converts to an object.
// 5. A scalar reads as a vector of one value and a vector of one value as a
//    scalar; a vector of any other length read as a scalar is reported, as
//    is a vector longer than the room given to kelMapGet1*.
// 6. Get functions return false for a key that is not there, without a
//    report and without touching what they would have returned.
#include "objects.h"
#include "strings/string_views.h"
#include "texts.h"
#include <fyrenv/errors.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Longest key accepted, counted after inputText has prepared it. The char key[201] of kelMapKey is
// this length plus one for the terminator, and the text of the report in usableKey spells out 200
// too, so the three must change together.
constexpr std::size_t MAX_KEY_LENGTH = 200;

// One named value. The type says which of the five vectors holds the values; the put functions
// fill that one and leave the other four empty. A scalar is a vector with one element, which lets
// scalar and vector reads share the same element converters.
struct Entry {
    std::string key;
    // An entry starts without a type, and length() then gives 0 whatever the vectors hold, so the
    // type must be set along with the values.
    int type = KEL__BADTYPE;
    bool isVector = false;
    std::vector<int> ints;
    std::vector<std::int64_t> wides;
    std::vector<double> doubles;
    std::vector<std::string> texts;
    std::vector<kel::ObjectRef> objects;
    std::string comment;

    // Counts the values in the vector that the type selects. A new type needs a case here: without
    // one its entries would count as 0 values, and scalar reads would report them as not holding
    // one value.
    int length() const {
        switch (type) {
        case KEL__INTTYPE:
            return static_cast<int>(ints.size());
        case KEL__KINTTYPE:
            return static_cast<int>(wides.size());
        case KEL__DOUBLETYPE:
            return static_cast<int>(doubles.size());
        case KEL__STRINGTYPE:
            return static_cast<int>(texts.size());
        case KEL__OBJECTTYPE:
            return static_cast<int>(objects.size());
        }
        return 0;
    }
};

// The values sit in entries_ in the order their keys were first put, and positions_ maps a key to
// its index there. Both must hold the same keys. An index stays right because entries are replaced
// in place or added at the end, and the one removal, in store, takes back an entry that was just
// added. Removing from the middle would mean renumbering positions_.
class KeyMap : public kel::Object {
  public:
    static constexpr kel::ObjectClass kind = kel::ObjectClass::KeyMap;
    KeyMap() : Object(kind) {}

    int size() const { return static_cast<int>(entries_.size()); }
    // The index counts from 0 and is not checked, so the caller must keep it within 0 to size() -
    // 1, as kelMapKey does before it calls.
    const Entry &at(int index) const { return entries_[static_cast<std::size_t>(index)]; }

    // Gives null for a key that is not there. The pointer leads into entries_, so a later store
    // may replace the entry under it or move the whole vector; use it before anything is put.
    const Entry *find(std::string_view key) const {
        // The table is keyed by std::string and its plain find takes no view, so a temporary
        // string is built for the lookup.
        auto found = positions_.find(std::string(key));
        return found != positions_.end() ? &entries_[found->second] : nullptr;
    }

    // Stores `entry` under its key; a key already there keeps its place.
    void store(Entry entry) {
        // For example, after A, B and C are put, putting B again finds index 1 and overwrites that
        // entry. The order stays A, B, C and positions_ needs no change.
        auto found = positions_.find(entry.key);
        if (found != positions_.end()) {
            // The whole entry is replaced, so the old type, values and comment go together, and an
            // object the old entry held loses that reference.
            entries_[found->second] = std::move(entry);
            return;
        }
        // The entry goes in first, so its index is size() - 1 afterwards. The key is then read
        // from entries_.back(), because the parameter has been moved from.
        entries_.push_back(std::move(entry));
        try {
            positions_.emplace(entries_.back().key, entries_.size() - 1);
        } catch (...) {
            // If the index cannot be added, the new entry is taken off again. Otherwise it would
            // count in size() and show up in kelMapKey while no lookup by key could find it.
            entries_.pop_back();
            throw;
        }
    }

  private:
    std::vector<Entry> entries_;
    std::unordered_map<std::string, std::size_t> positions_;
};

// The key as used, or false after a report.
bool usableKey(const char *key, const char *routine, std::string_view *used, int *status) {
    *used = kel::inputText(key);
    if (!used->empty() && used->size() <= MAX_KEY_LENGTH) return true;
    setToken("ROUTINE", routine);
    if (used->empty()) {
        kel::report("^ROUTINE: a KeyMap key may not be blank.", status);
    } else {
        // The first 20 characters are enough to recognise the key and keep the message short.
        // substr cannot fail here, since this branch is reached with more than 200 characters.
        setToken("START", kel::printable(used->substr(0, 20)).c_str());
        setTokenInt("LENGTH", static_cast<int>(used->size()));
        kel::report("^ROUTINE: the KeyMap key \"^START...\" has ^LENGTH characters, more than "
                    "the 200 a key may have.",
                    status);
    }
    return false;
}

// The common first step of the calls that take a key. The map is looked up first, and the key is
// judged only if that succeeds, so a bad map gives one report and leaves the view unset. Use the
// view only when the result is not null.
KeyMap *findMap(int map, const char *key, const char *routine, std::string_view *used,
                int *status) {
    KeyMap *keyMap = kel::findAs<KeyMap>(map, routine, status);
    return keyMap != nullptr && usableKey(key, routine, used, status) ? keyMap : nullptr;
}

// Sets the tokens shared by the reports about an entry. Call it before kel::report, whose message
// refers to ^ROUTINE and ^KEY.
void setEntryTokens(const Entry &entry, const char *routine) {
    setToken("ROUTINE", routine);
    setToken("KEY", kel::printable(entry.key).c_str());
}

void reportNoConversion(const Entry &entry, const char *meant, const char *routine, int *status) {
    // Indexed by the type code, so the order of these words must follow the codes of KEL__BADTYPE
    // and the integer, double, text and object types.
    static const char *const held[] = {"nothing", "an integer", "a double", "a text", "an object"};
    setEntryTokens(entry, routine);
    // The 64-bit type is picked out first and so does not index the array, which has no word for
    // it.
    setToken("HELD", entry.type == KEL__KINTTYPE ? "a 64-bit integer" : held[entry.type]);
    setToken("MEANT", meant);
    kel::report("^ROUTINE: the KeyMap entry ^KEY holds ^HELD, which cannot be read as ^MEANT.",
                status);
}

void reportText(const Entry &entry, const std::string &text, const char *meant, const char *routine,
                int *status) {
    setEntryTokens(entry, routine);
    setToken("TEXT", kel::printable(text).c_str());
    setToken("MEANT", meant);
    kel::report("^ROUTINE: the KeyMap entry ^KEY holds the text \"^TEXT\", which is not ^MEANT.",
                status);
}

// For a number that was read properly but does not fit the type asked for. The value comes as
// text, so integers and doubles share this one message.
void reportBeyond(const Entry &entry, const std::string &value, const char *meant,
                  const char *routine, int *status) {
    setEntryTokens(entry, routine);
    setToken("VALUE", value.c_str());
    setToken("MEANT", meant);
    kel::report("^ROUTINE: the KeyMap entry ^KEY holds ^VALUE, which is beyond the range of "
                "^MEANT.",
                status);
}

// A decimal integer of 64 bits, surrounding blanks allowed.
bool readInteger64(std::string_view text, std::int64_t *value) {
    text = kel::trimmed(text);
    // from_chars takes a leading minus but not a leading plus, so the plus is removed first: "+42"
    // is read as 42.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    // The end must be reached as well, since from_chars stops at the first character that does not
    // fit. "12x" gives 12 without an error, but the end is then at the x and the result is false.
    // The value has been written by then, so a caller must not rely on it after false.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

// Converts element k of the vector the type selects; k is not checked, so the caller must have
// compared it with length(). The cases return on their own, and a type without a case, such as an
// object, falls through to the report at the end. The other elementAs functions, except
// elementAsLogical, have the same shape.
bool elementAsInt(const Entry &entry, std::size_t k, int *value, const char *routine, int *status) {
    switch (entry.type) {
    case KEL__INTTYPE:
        *value = entry.ints[k];
        return true;
    case KEL__KINTTYPE:
        // The range is tested on the 64-bit value before the cast, which would otherwise change
        // the number: 2147483647 passes and 2147483648 is reported.
        if (entry.wides[k] >= INT_MIN && entry.wides[k] <= INT_MAX) {
            *value = static_cast<int>(entry.wides[k]);
            return true;
        }
        reportBeyond(entry, std::to_string(entry.wides[k]), "an integer", routine, status);
        return false;
    case KEL__DOUBLETYPE: {
        // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. Rounding before the range
        // test matters at the edge: 2147483647.4 becomes 2147483647 and fits, while 2147483647.5
        // becomes 2147483648 and is reported.
        double nearest = std::round(entry.doubles[k]);
        // A NaN fails both comparisons and so is reported, as infinities are. Casting such a value
        // to int would be undefined.
        if (nearest >= INT_MIN && nearest <= INT_MAX) {
            *value = static_cast<int>(nearest);
            return true;
        }
        reportBeyond(entry, kel::formatDouble(entry.doubles[k]), "an integer", routine, status);
        return false;
    }
    case KEL__STRINGTYPE:
        if (env::readInteger(entry.texts[k], value)) return true;
        reportText(entry, entry.texts[k], "an integer", routine, status);
        return false;
    }
    reportNoConversion(entry, "an integer", routine, status);
    return false;
}

bool elementAsDouble(const Entry &entry, std::size_t k, double *value, const char *routine,
                     int *status) {
    switch (entry.type) {
    case KEL__INTTYPE:
        *value = entry.ints[k];
        return true;
    // Beyond 2^53 a double cannot hold every integer, so the result may differ from the stored
    // value: 9007199254740993 reads as 9007199254740992. This is not reported.
    case KEL__KINTTYPE:
        *value = static_cast<double>(entry.wides[k]);
        return true;
    case KEL__DOUBLETYPE:
        *value = entry.doubles[k];
        return true;
    case KEL__STRINGTYPE:
        if (kel::parseReal(entry.texts[k], value, false)) return true;
        reportText(entry, entry.texts[k], "a number", routine, status);
        return false;
    }
    reportNoConversion(entry, "a number", routine, status);
    return false;
}

// Numbers become text of whatever length they need; fitting the text into the caller's buffer is
// left to kelMapGet0C.
bool elementAsText(const Entry &entry, std::size_t k, std::string *value, const char *routine,
                   int *status) {
    switch (entry.type) {
    case KEL__INTTYPE:
        *value = std::to_string(entry.ints[k]);
        return true;
    case KEL__KINTTYPE:
        *value = std::to_string(entry.wides[k]);
        return true;
    case KEL__DOUBLETYPE:
        *value = kel::formatDouble(entry.doubles[k]);
        return true;
    case KEL__STRINGTYPE:
        *value = entry.texts[k];
        return true;
    }
    reportNoConversion(entry, "a text", routine, status);
    return false;
}

bool elementAsInt64(const Entry &entry, std::size_t k, std::int64_t *value, const char *routine,
                    int *status) {
    switch (entry.type) {
    case KEL__INTTYPE:
        *value = entry.ints[k];
        return true;
    case KEL__KINTTYPE:
        *value = entry.wides[k];
        return true;
    case KEL__DOUBLETYPE: {
        // 2^63 is the first double beyond the range; -2^63 is in it.
        double nearest = std::round(entry.doubles[k]);
        // The upper bound is written as 2^63 with a strict comparison because INT64_MAX has no
        // exact double. Converted, it would become 2^63, and a test with <= would let that value
        // reach the cast, which is undefined for it. A NaN fails the test and is reported.
        if (nearest >= -0x1p63 && nearest < 0x1p63) {
            *value = static_cast<std::int64_t>(nearest);
            return true;
        }
        reportBeyond(entry, kel::formatDouble(entry.doubles[k]), "a 64-bit integer", routine,
                     status);
        return false;
    }
    case KEL__STRINGTYPE:
        if (readInteger64(entry.texts[k], value)) return true;
        reportText(entry, entry.texts[k], "a 64-bit integer", routine, status);
        return false;
    }
    reportNoConversion(entry, "a 64-bit integer", routine, status);
    return false;
}

bool elementAsLogical(const Entry &entry, std::size_t k, int *value, const char *routine,
                      int *status) {
    // Only the two integer types read as a logical. A double or a text is reported, even one such
    // as 1.0 or "1".
    if (entry.type == KEL__INTTYPE || entry.type == KEL__KINTTYPE) {
        bool set = entry.type == KEL__INTTYPE ? entry.ints[k] != 0 : entry.wides[k] != 0;
        *value = set ? 1 : 0;
        return true;
    }
    reportNoConversion(entry, "a logical", routine, status);
    return false;
}

// The entry of `key` for a scalar read: null when absent (no report) or,
// after a report, when it does not hold exactly one value.
const Entry *scalarEntry(int map, const char *key, const char *routine, int *status) {
    std::string_view used;
    KeyMap *keyMap = findMap(map, key, routine, &used, status);
    const Entry *entry = keyMap != nullptr ? keyMap->find(used) : nullptr;
    // One test covers two outcomes: null, for an absent key or after findMap has reported, and an
    // entry with exactly one value. An empty vector goes on to the report with a count of 0.
    // Callers may therefore use element 0 of any entry they get.
    if (entry == nullptr || entry->length() == 1) return entry;
    setEntryTokens(*entry, routine);
    setTokenInt("COUNT", entry->length());
    kel::report("^ROUTINE: the KeyMap entry ^KEY holds ^COUNT values, not one.", status);
    return nullptr;
}

// The entry of `key` for a vector read into `room` values, as scalarEntry.
const Entry *vectorEntry(int map, const char *key, int room, const char *routine, int *status) {
    std::string_view used;
    KeyMap *keyMap = findMap(map, key, routine, &used, status);
    const Entry *entry = keyMap != nullptr ? keyMap->find(used) : nullptr;
    // The room is checked before any value is converted, so a vector that is too long leaves the
    // caller's array untouched. A negative room is reported even for an empty vector.
    if (entry == nullptr || entry->length() <= room) return entry;
    setEntryTokens(*entry, routine);
    setTokenInt("COUNT", entry->length());
    setTokenInt("ROOM", room);
    kel::report("^ROUTINE: the KeyMap entry ^KEY holds ^COUNT values, more than the room for "
                "^ROOM.",
                status);
    return nullptr;
}

// Shared by the kelMapGet1 functions; `read` is the element converter for the caller's type. An
// empty vector of any type reads as any other, because no element is converted: a text vector put
// with count 0 gives count 0 and returns 1 from kelMapGet1I.
template <class Read, class T>
int getVector(int map, const char *key, int room, int *count, T *values, const char *routine,
              Read read, int *status) {
    const Entry *entry = vectorEntry(map, key, room, routine, status);
    if (entry == nullptr) return 0;
    int length = entry->length();
    // Values go straight into the caller's array. If the third of five cannot be converted, the
    // first two have been written already, but the count is left as it was and 0 is returned.
    for (int k = 0; k < length; ++k)
        if (!read(*entry, static_cast<std::size_t>(k), &values[k], routine, status)) return 0;
    *count = length;
    return 1;
}

// A null pointer is accepted when the count is 0, which is how an empty vector can be put. A
// negative count must be stopped here, before the callers form values + count.
bool usableCount(int count, const void *values, const char *routine, int *status) {
    if (count >= 0 && (count == 0 || values != nullptr)) return true;
    setToken("ROUTINE", routine);
    setTokenInt("COUNT", count);
    kel::report("^ROUTINE: no vector of ^COUNT values can be put in a KeyMap.", status);
    return false;
}

// Tells a null pointer from an empty text, which is a valid value.
bool usableText(const char *text, const char *routine, int *status) {
    if (text != nullptr) return true;
    setToken("ROUTINE", routine);
    kel::report("^ROUTINE: no text was given (a null pointer).", status);
    return false;
}

// Puts an entry for `key` whose values `fill` gives; nothing changes when
// `fill` returns false (after its report) or anything fails.
template <class Fill>
void put(int map, const char *key, int type, bool isVector, const char *comment,
         const char *routine, int *status, Fill fill) {
    // The entry is built apart from the map and handed to store once `fill` has succeeded, so a
    // failure part way through the values leaves an older entry under the same key as it was.
    kel::guarded(routine, status, [&] {
        std::string_view used;
        KeyMap *keyMap = findMap(map, key, routine, &used, status);
        if (keyMap == nullptr) return;
        Entry entry;
        // Copies the characters, so the entry does not depend on the caller's key after the call.
        entry.key = used;
        entry.type = type;
        entry.isVector = isVector;
        entry.comment = kel::inputText(comment);
        // `fill` must add its values to the vector that matches `type`, since length() looks at no
        // other.
        if (fill(entry)) keyMap->store(std::move(entry));
    });
}

} // namespace

extern "C" {

int kelKeyMap(const char *options, int *status) {
    // As in the other calls here, nothing is done when the status is already set, so a caller can
    // make several calls in a row and check once at the end.
    if (*status != 0) return 0;
    return kel::guarded("kelKeyMap", status, [&] {
        std::string_view given = kel::trimmed(kel::inputText(options));
        if (!given.empty()) {
            setToken("OPTIONS", kel::printable(given).c_str());
            kel::report("kelKeyMap: the options \"^OPTIONS\" are not supported; give a blank "
                        "string.",
                        status);
            return 0;
        }
        return kel::newIdentifier(std::make_shared<KeyMap>());
    });
}

// Also gives 0 when the map is not found, so the status is what tells that from an empty KeyMap.
int kelMapSize(int map, int *status) {
    if (*status != 0) return 0;
    return kel::guarded("kelMapSize", status, [&] {
        KeyMap *keyMap = kel::findAs<KeyMap>(map, "kelMapSize", status);
        return keyMap != nullptr ? keyMap->size() : 0;
    });
}

void kelMapKey(int map, int index, char key[201], int *status) {
    if (*status != 0) return;
    kel::guarded("kelMapKey", status, [&] {
        KeyMap *keyMap = kel::findAs<KeyMap>(map, "kelMapKey", status);
        if (keyMap == nullptr) return;
        // The caller counts from 1 and entries_ from 0: index 1 gives the first key put. In an
        // empty KeyMap no index passes the test.
        if (index >= 1 && index <= keyMap->size()) {
            kel::putText(keyMap->at(index - 1).key, key, MAX_KEY_LENGTH + 1);
            return;
        }
        setTokenInt("INDEX", index);
        setTokenInt("SIZE", keyMap->size());
        kel::report("kelMapKey: the index ^INDEX is outside 1 to ^SIZE, the entries of the "
                    "KeyMap.",
                    status);
    });
}

// Gives 0 without a report for an absent key; an unusable key or map also gives 0, but with the
// status set.
int kelMapHasKey(int map, const char *key, int *status) {
    if (*status != 0) return 0;
    return kel::guarded("kelMapHasKey", status, [&] {
        std::string_view used;
        KeyMap *keyMap = findMap(map, key, "kelMapHasKey", &used, status);
        return keyMap != nullptr && keyMap->find(used) != nullptr ? 1 : 0;
    });
}

// A result of 0 can mean an absent key, an empty vector or a failure. kelMapHasKey and the status
// tell these apart.
int kelMapLength(int map, const char *key, int *status) {
    if (*status != 0) return 0;
    return kel::guarded("kelMapLength", status, [&] {
        std::string_view used;
        KeyMap *keyMap = findMap(map, key, "kelMapLength", &used, status);
        const Entry *entry = keyMap != nullptr ? keyMap->find(used) : nullptr;
        return entry != nullptr ? entry->length() : 0;
    });
}

int kelMapType(int map, const char *key, int *status) {
    if (*status != 0) return KEL__BADTYPE;
    return kel::guarded("kelMapType", status, [&] {
        std::string_view used;
        KeyMap *keyMap = findMap(map, key, "kelMapType", &used, status);
        const Entry *entry = keyMap != nullptr ? keyMap->find(used) : nullptr;
        // KEL__BADTYPE stands for an absent key here, without a report, and is also what the call
        // returns when the status was set on entry.
        return entry != nullptr ? entry->type : KEL__BADTYPE;
    });
}

void kelMapPut0I(int map, const char *key, int value, const char *comment, int *status) {
    if (*status != 0) return;
    put(map, key, KEL__INTTYPE, false, comment, "kelMapPut0I", status, [&](Entry &entry) {
        entry.ints.push_back(value);
        return true;
    });
}

void kelMapPut0D(int map, const char *key, double value, const char *comment, int *status) {
    if (*status != 0) return;
    put(map, key, KEL__DOUBLETYPE, false, comment, "kelMapPut0D", status, [&](Entry &entry) {
        entry.doubles.push_back(value);
        return true;
    });
}

void kelMapPut0C(int map, const char *key, const char *value, const char *comment, int *status) {
    if (*status != 0) return;
    put(map, key, KEL__STRINGTYPE, false, comment, "kelMapPut0C", status, [&](Entry &entry) {
        if (!usableText(value, "kelMapPut0C", status)) return false;
        entry.texts.emplace_back(kel::inputText(value));
        return true;
    });
}

void kelMapPut0A(int map, const char *key, int object, const char *comment, int *status) {
    if (*status != 0) return;
    put(map, key, KEL__OBJECTTYPE, false, comment, "kelMapPut0A", status, [&](Entry &entry) {
        // The new reference is taken before store drops the old entry, so putting an object again
        // under the key that already holds it does not release it in between.
        kel::ObjectRef held = kel::sharedObject(object, "kelMapPut0A", status);
        if (!held) return false;
        entry.objects.push_back(std::move(held));
        return true;
    });
}

void kelMapPut1I(int map, const char *key, int count, const int *values, const char *comment,
                 int *status) {
    if (*status != 0) return;
    put(map, key, KEL__INTTYPE, true, comment, "kelMapPut1I", status, [&](Entry &entry) {
        if (!usableCount(count, values, "kelMapPut1I", status)) return false;
        // With a count of 0 and a null pointer this is an empty range, which assign accepts.
        // usableCount has ruled out the other uses of null.
        entry.ints.assign(values, values + count);
        return true;
    });
}

void kelMapPut1D(int map, const char *key, int count, const double *values, const char *comment,
                 int *status) {
    if (*status != 0) return;
    put(map, key, KEL__DOUBLETYPE, true, comment, "kelMapPut1D", status, [&](Entry &entry) {
        if (!usableCount(count, values, "kelMapPut1D", status)) return false;
        entry.doubles.assign(values, values + count);
        return true;
    });
}

void kelMapPut1C(int map, const char *key, int count, const char *const *values,
                 const char *comment, int *status) {
    if (*status != 0) return;
    put(map, key, KEL__STRINGTYPE, true, comment, "kelMapPut1C", status, [&](Entry &entry) {
        if (!usableCount(count, values, "kelMapPut1C", status)) return false;
        for (int k = 0; k < count; ++k) {
            // A null among the texts rejects the whole vector. The texts already added belong to
            // the unfinished entry, which is dropped without reaching the map.
            if (!usableText(values[k], "kelMapPut1C", status)) return false;
            entry.texts.emplace_back(kel::inputText(values[k]));
        }
        return true;
    });
}

void kelMapPut0K(int map, const char *key, int64_t value, const char *comment, int *status) {
    if (*status != 0) return;
    put(map, key, KEL__KINTTYPE, false, comment, "kelMapPut0K", status, [&](Entry &entry) {
        entry.wides.push_back(value);
        return true;
    });
}

void kelMapPut0L(int map, const char *key, int value, const char *comment, int *status) {
    if (*status != 0) return;
    put(map, key, KEL__INTTYPE, false, comment, "kelMapPut0L", status, [&](Entry &entry) {
        // Reduced to 1 or 0 before it is stored, so a value of 7 reads back as 1 from kelMapGet0I
        // and as "1" from kelMapGet0C. kelMapType gives the integer type for it.
        entry.ints.push_back(value != 0 ? 1 : 0);
        return true;
    });
}

void kelMapPut1K(int map, const char *key, int count, const int64_t *values, const char *comment,
                 int *status) {
    if (*status != 0) return;
    put(map, key, KEL__KINTTYPE, true, comment, "kelMapPut1K", status, [&](Entry &entry) {
        if (!usableCount(count, values, "kelMapPut1K", status)) return false;
        entry.wides.assign(values, values + count);
        return true;
    });
}

int kelMapGet0K(int map, const char *key, int64_t *value, int *status) {
    if (*status != 0) return 0;
    return kel::guarded("kelMapGet0K", status, [&] {
        const Entry *entry = scalarEntry(map, key, "kelMapGet0K", status);
        // Read into a local first, because readInteger64 may write a partial number before it
        // fails. With "12x" the caller's value stays as it was.
        std::int64_t read = 0;
        if (entry == nullptr || !elementAsInt64(*entry, 0, &read, "kelMapGet0K", status)) return 0;
        *value = read;
        return 1;
    });
}

int kelMapGet0L(int map, const char *key, int *value, int *status) {
    if (*status != 0) return 0;
    return kel::guarded("kelMapGet0L", status, [&] {
        const Entry *entry = scalarEntry(map, key, "kelMapGet0L", status);
        return entry != nullptr && elementAsLogical(*entry, 0, value, "kelMapGet0L", status) ? 1
                                                                                             : 0;
    });
}

int kelMapGet1K(int map, const char *key, int room, int *count, int64_t *values, int *status) {
    if (*status != 0) return 0;
    return kel::guarded("kelMapGet1K", status, [&] {
        // Gives getVector the pointer type that elementAsInt64 writes through.
        std::int64_t *wide = values;
        return getVector(map, key, room, count, wide, "kelMapGet1K", elementAsInt64, status);
    });
}

int kelMapGet0I(int map, const char *key, int *value, int *status) {
    if (*status != 0) return 0;
    return kel::guarded("kelMapGet0I", status, [&] {
        const Entry *entry = scalarEntry(map, key, "kelMapGet0I", status);
        return entry != nullptr && elementAsInt(*entry, 0, value, "kelMapGet0I", status) ? 1 : 0;
    });
}

int kelMapGet0D(int map, const char *key, double *value, int *status) {
    if (*status != 0) return 0;
    return kel::guarded("kelMapGet0D", status, [&] {
        const Entry *entry = scalarEntry(map, key, "kelMapGet0D", status);
        return entry != nullptr && elementAsDouble(*entry, 0, value, "kelMapGet0D", status) ? 1 : 0;
    });
}

int kelMapGet0C(int map, const char *key, char *value, int length, int *status) {
    if (*status != 0) return 0;
    return kel::guarded("kelMapGet0C", status, [&] {
        const Entry *entry = scalarEntry(map, key, "kelMapGet0C", status);
        std::string text;
        // The text is complete before the caller's buffer is touched, so an absent key or a failed
        // conversion leaves the buffer unchanged.
        if (entry == nullptr || !elementAsText(*entry, 0, &text, "kelMapGet0C", status)) return 0;
        kel::putText(text, value, length);
        return 1;
    });
}

int kelMapGet0A(int map, const char *key, int *object, int *status) {
    if (*status != 0) return 0;
    return kel::guarded("kelMapGet0A", status, [&] {
        const Entry *entry = scalarEntry(map, key, "kelMapGet0A", status);
        if (entry == nullptr) return 0;
        // The type must be checked before objects[0] is used: an entry of another type also has a
        // length of 1, but its objects vector is empty.
        if (entry->type != KEL__OBJECTTYPE) {
            reportNoConversion(*entry, "an object", "kelMapGet0A", status);
            return 0;
        }
        *object = kel::newIdentifier(entry->objects[0]);
        return 1;
    });
}

int kelMapGet1I(int map, const char *key, int room, int *count, int *values, int *status) {
    if (*status != 0) return 0;
    return kel::guarded("kelMapGet1I", status, [&] {
        return getVector(map, key, room, count, values, "kelMapGet1I", elementAsInt, status);
    });
}

int kelMapGet1D(int map, const char *key, int room, int *count, double *values, int *status) {
    if (*status != 0) return 0;
    return kel::guarded("kelMapGet1D", status, [&] {
        return getVector(map, key, room, count, values, "kelMapGet1D", elementAsDouble, status);
    });
}

} // extern "C"
