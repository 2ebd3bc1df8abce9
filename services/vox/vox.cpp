// Vox provenance library: a dataset's provenance held as a KeyMap.
//
// Given and returned as vox.h states. Notes:
// 1. The provenance KeyMap holds one entry per dataset, under the decimal
//    text of its index ("0", "1", ...), each a KeyMap of its own with the
//    texts PATH, DATE and CREATOR, the integer vector PARENTS and the
//    object MORE. Every function works on it through the object library's
//    own calls, so the provenance is an ordinary KeyMap to everyone else.
// 2. Each entry point runs in an object context of its own: what it makes
//    on the way (the datasets' identifiers, the MORE maps read) goes at its
//    end, failures included, and only the result is exported to the
//    caller's context, and only on success.
// 3. Texts are read whole, however long: a read that fills the buffer is
//    made again with a buffer twice the size.
#include "kel/objects.h"
#include "kel/texts.h"
#include "support/boundary.h"
#include "support/scoped.h"
#include <fyrenv/string_helpers.h>
#include <fyrenv/vox.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int MAX_NESTING = 8;
const char *const TEXT_ENTRIES[] = {"PATH", "DATE", "CREATOR"};

std::string keyOf(int index) {
    return std::to_string(index);
}

// Each entry point works in an object context of its own.
using Context = env::ObjectContext;

// Runs `body`, which returns a new object, in a context of its own; the
// object is exported to the caller's context when all went well, and the
// result is 0 otherwise.
template <class Body> int madeInContext(const char *routine, int *status, Body &&body) {
    return env::atBoundary(routine, status, [&] {
        Context context(status);
        int made = *status == 0 ? body() : 0;
        if (*status != 0) return 0;
        kelExport(made, status);
        return made;
    });
}

// Whether entry `key` of `map` is there; when it is, its text, whole.
bool readText(int map, const char *key, std::string *text, int *status) {
    if (!kelMapHasKey(map, key, status)) return false;
    for (int length = 256;; length *= 2) {
        std::string buffer(static_cast<std::size_t>(length), ' ');
        if (!kelMapGet0C(map, key, buffer.data(), length, status)) return false;
        int used = usedLength(buffer.data(), length - 1);
        if (used < length - 1) {
            text->assign(buffer, 0, static_cast<std::size_t>(used));
            return true;
        }
    }
}

// The number of datasets of `prov`, or 0 after a report when it is none.
int datasetCount(int prov, const char *routine, int *status) {
    int type = kelMapType(prov, "0", status);
    if (*status != 0) return 0;
    if (type == KEL__OBJECTTYPE) return kelMapSize(prov, status);
    setToken("ROUTINE", routine);
    setTokenInt("ID", prov);
    kel::report("^ROUTINE: the KeyMap ^ID holds no provenance.", status);
    return 0;
}

// A new identifier of dataset `index`'s own map, or 0 after a report.
int datasetMap(int prov, int index, const char *routine, int *status) {
    int count = datasetCount(prov, routine, status);
    if (*status != 0) return 0;
    if (index < 0 || index >= count) {
        setToken("ROUTINE", routine);
        setTokenInt("INDEX", index);
        setTokenInt("LAST", count - 1);
        kel::report("^ROUTINE: the provenance has no dataset ^INDEX; its datasets are 0 to "
                    "^LAST.",
                    status);
        return 0;
    }
    int map = 0;
    kelMapGet0A(prov, keyOf(index).c_str(), &map, status);
    return map;
}

// The PARENTS of a dataset's map; *set tells whether it has the entry.
std::vector<int> parentsOf(int dataset, bool *set, int *status) {
    std::vector<int> parents;
    *set = kelMapHasKey(dataset, "PARENTS", status) != 0;
    if (!*set) return parents;
    int room = kelMapLength(dataset, "PARENTS", status);
    parents.resize(static_cast<std::size_t>(room) + 1);
    int count = 0;
    kelMapGet1I(dataset, "PARENTS", room, &count, parents.data(), status);
    parents.resize(*status == 0 ? static_cast<std::size_t>(count) : 0);
    return parents;
}

std::string joined(const std::vector<int> &values, const char *separator) {
    std::string text;
    for (std::size_t i = 0; i < values.size(); ++i)
        text += (i == 0 ? "" : separator) + std::to_string(values[i]);
    return text;
}

// The root ancestors of dataset 0, in increasing order of index.
std::vector<int> rootsOf(int prov, int count, const char *routine, int *status) {
    std::vector<int> roots;
    if (count < 1 || *status != 0) return roots;
    std::vector<bool> seen(static_cast<std::size_t>(count), false);
    std::vector<int> pending = {0};
    seen[0] = true;
    while (!pending.empty() && *status == 0) {
        int index = pending.back();
        pending.pop_back();
        bool set = false;
        std::vector<int> parents =
            parentsOf(datasetMap(prov, index, routine, status), &set, status);
        if (index != 0 && parents.empty()) roots.push_back(index);
        for (int parent : parents) {
            if (parent < 0 || parent >= count || seen[static_cast<std::size_t>(parent)]) continue;
            seen[static_cast<std::size_t>(parent)] = true;
            pending.push_back(parent);
        }
    }
    std::sort(roots.begin(), roots.end());
    return roots;
}

// A new map with a dataset's entries; MORE is shared, not copied.
int copyOfDataset(int dataset, bool withParents, int *status) {
    int copy = kelKeyMap(" ", status);
    for (const char *entry : TEXT_ENTRIES) {
        std::string text;
        if (readText(dataset, entry, &text, status))
            kelMapPut0C(copy, entry, text.c_str(), " ", status);
    }
    bool set = false;
    std::vector<int> parents = parentsOf(dataset, &set, status);
    if (withParents && set)
        kelMapPut1I(copy, "PARENTS", static_cast<int>(parents.size()), parents.data(), " ", status);
    int more = 0;
    if (kelMapHasKey(dataset, "MORE", status) && kelMapGet0A(dataset, "MORE", &more, status))
        kelMapPut0A(copy, "MORE", more, " ", status);
    return copy;
}

std::string formatMap(int map, bool nested, int depth, int *status);

// One entry of a MORE map as text.
std::string formatEntry(int map, const char *key, bool nested, int depth, int *status) {
    int type = kelMapType(map, key, status);
    int length = kelMapLength(map, key, status);
    if (length == 1 && type != KEL__OBJECTTYPE) {
        std::string text;
        readText(map, key, &text, status);
        return text;
    }
    if (length == 1) {
        int object = 0;
        kelMapGet0A(map, key, &object, status);
        char name[32] = "";
        kelClassName(object, name, sizeof name, status);
        std::string className(kel::trimmed(name));
        if (className == "KeyMap" && nested && depth < MAX_NESTING)
            return std::string("{")
                .append(formatMap(object, nested, depth + 1, status))
                .append("}");
        return std::string("<").append(className).append(">");
    }
    std::string text;
    if (type == KEL__INTTYPE) {
        std::vector<int> values(static_cast<std::size_t>(length) + 1);
        int count = 0;
        kelMapGet1I(map, key, length, &count, values.data(), status);
        values.resize(static_cast<std::size_t>(std::max(count, 0)));
        return std::string("(").append(joined(values, ", ")).append(")");
    }
    if (type == KEL__DOUBLETYPE) {
        std::vector<double> values(static_cast<std::size_t>(length) + 1);
        int count = 0;
        kelMapGet1D(map, key, length, &count, values.data(), status);
        for (int i = 0; i < count; ++i)
            text.append(i == 0 ? "" : ", ")
                .append(kel::formatDouble(values[static_cast<std::size_t>(i)]));
        return std::string("(").append(text).append(")");
    }
    return std::string("<")
        .append(std::to_string(length))
        .append(type == KEL__STRINGTYPE ? " texts>" : " objects>");
}

std::string formatMap(int map, bool nested, int depth, int *status) {
    std::string text;
    int size = kelMapSize(map, status);
    for (int i = 1; i <= size && *status == 0; ++i) {
        char key[201];
        kelMapKey(map, i, key, status);
        std::string name(kel::trimmed(key));
        text += (i == 1 ? "" : ", ") + name + "=" +
                formatEntry(map, name.c_str(), nested, depth, status);
    }
    return text;
}

int newDataset(const char *path, const char *date, const char *creator, int *status) {
    int dataset = kelKeyMap(" ", status);
    const char *texts[] = {path, date, creator};
    for (int i = 0; i < 3; ++i)
        if (texts[i] != nullptr) kelMapPut0C(dataset, TEXT_ENTRIES[i], texts[i], " ", status);
    return dataset;
}

} // namespace

extern "C" {

int voxNewProv(const char *path, const char *date, const char *creator, int *status) {
    if (*status != 0) return 0;
    return madeInContext("voxNewProv", status, [&] {
        int prov = kelKeyMap(" ", status);
        kelMapPut0A(prov, "0", newDataset(path, date, creator, status), " ", status);
        return prov;
    });
}

int voxAddAncestor(int prov, const char *path, const char *date, const char *creator, int *status) {
    if (*status != 0) return 0;
    return env::atBoundary("voxAddAncestor", status, [&] {
        Context context(status);
        int index = datasetCount(prov, "voxAddAncestor", status);
        kelMapPut0A(prov, keyOf(index).c_str(), newDataset(path, date, creator, status), " ",
                    status);
        return *status == 0 ? index : 0;
    });
}

void voxSetParents(int prov, int index, int count, const int *parents, int *status) {
    if (*status != 0) return;
    env::atBoundary("voxSetParents", status, [&] {
        Context context(status);
        int datasets = datasetCount(prov, "voxSetParents", status);
        int dataset = datasetMap(prov, index, "voxSetParents", status);
        if (*status != 0) return;
        if (count < 0 || (count > 0 && parents == nullptr)) {
            setTokenInt("COUNT", count);
            kel::report("voxSetParents: ^COUNT parents cannot be given.", status);
            return;
        }
        for (int i = 0; i < count; ++i) {
            if (parents[i] >= 0 && parents[i] < datasets && parents[i] != index) continue;
            setTokenInt("PARENT", parents[i]);
            setTokenInt("INDEX", index);
            kel::report("voxSetParents: ^PARENT cannot be a parent of dataset ^INDEX: it is "
                        "that dataset or no dataset of the provenance.",
                        status);
            return;
        }
        kelMapPut1I(dataset, "PARENTS", count, parents, " ", status);
    });
}

void voxSetMore(int prov, int index, int more, int *status) {
    if (*status != 0) return;
    env::atBoundary("voxSetMore", status, [&] {
        Context context(status);
        int dataset = datasetMap(prov, index, "voxSetMore", status);
        kelMapSize(more, status); // refuses anything but a KeyMap
        kelMapPut0A(dataset, "MORE", more, " ", status);
    });
}

int voxCountProv(int prov, int *status) {
    if (*status != 0) return 0;
    return env::atBoundary("voxCountProv", status,
                           [&] { return datasetCount(prov, "voxCountProv", status); });
}

void voxFormatProv(int prov, int nested, int *kymap, int *status) {
    if (*status != 0) return;
    int made = madeInContext("voxFormatProv", status, [&] {
        int count = datasetCount(prov, "voxFormatProv", status);
        int formatted = kelKeyMap(" ", status);
        for (int index = 0; index < count && *status == 0; ++index) {
            int dataset = datasetMap(prov, index, "voxFormatProv", status);
            int entry = kelKeyMap(" ", status);
            kelMapPut0C(entry, "ID", keyOf(index).c_str(), " ", status);
            for (const char *name : TEXT_ENTRIES) {
                std::string text;
                if (readText(dataset, name, &text, status))
                    kelMapPut0C(entry, name, text.c_str(), " ", status);
            }
            bool set = false;
            std::vector<int> parents = parentsOf(dataset, &set, status);
            if (set) kelMapPut0C(entry, "PARENTS", joined(parents, ",").c_str(), " ", status);
            int more = 0;
            if (kelMapHasKey(dataset, "MORE", status) &&
                kelMapGet0A(dataset, "MORE", &more, status))
                kelMapPut0C(entry, "MORE", formatMap(more, nested != 0, 0, status).c_str(), " ",
                            status);
            kelMapPut0A(formatted, keyOf(index).c_str(), entry, " ", status);
        }
        std::vector<int> roots = rootsOf(prov, count, "voxFormatProv", status);
        kelMapPut0C(formatted, "ROOTS", joined(roots, ",").c_str(), " ", status);
        return formatted;
    });
    if (*status == 0) *kymap = made;
}

void voxCopyProv(int prov, int withAncestors, int *copy, int *status) {
    if (*status != 0) return;
    int made = madeInContext("voxCopyProv", status, [&] {
        int count = datasetCount(prov, "voxCopyProv", status);
        int last = withAncestors != 0 ? count - 1 : 0;
        int duplicate = kelKeyMap(" ", status);
        for (int index = 0; index <= last && *status == 0; ++index) {
            int dataset = datasetMap(prov, index, "voxCopyProv", status);
            kelMapPut0A(duplicate, keyOf(index).c_str(),
                        copyOfDataset(dataset, withAncestors != 0, status), " ", status);
        }
        return duplicate;
    });
    if (*status == 0) *copy = made;
}

void voxGetProv(int prov, int index, int *keymap, int *status) {
    if (*status != 0) return;
    int made = madeInContext("voxGetProv", status, [&] {
        return copyOfDataset(datasetMap(prov, index, "voxGetProv", status), true, status);
    });
    if (*status == 0) *keymap = made;
}

void voxRootProv(int prov, int *keymap, int *status) {
    if (*status != 0) return;
    int made = madeInContext("voxRootProv", status, [&] {
        int count = datasetCount(prov, "voxRootProv", status);
        std::vector<int> roots = rootsOf(prov, count, "voxRootProv", status);
        int map = kelKeyMap(" ", status);
        for (int root : roots)
            kelMapPut0I(map, keyOf(root).c_str(), root, " ", status);
        return map;
    });
    if (*status == 0) *keymap = made;
}

void voxFreeProv(int *prov, int *status) {
    if (*prov == VOX__NULL) return;
    env::atBoundary("voxFreeProv", status, [&] {
        kelAnnul(*prov, status);
        *prov = VOX__NULL;
    });
}

} // extern "C"
