// The summary of a file's HDUs; see hdu_summary.h.
#include "hdu_summary.h"

#include "strings/string_views.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace tools {

// What addCurrentHdu gathers about one HDU and endFile prints. Lines are held until the file ends
// because the text layout needs the widest cell of each column before it prints the first row.
// `table` decides which fields count: `formats` for a table, `bitpix` for anything else.
struct HduSummary::Line {
    std::string file;
    int hdu = 0;
    std::string extname; // empty: none
    // Kept apart from the text because an EXTNAME that is present but blank also leaves `extname`
    // empty; JSON gives null only when this is false.
    bool named = false;
    long extver = 0;
    bool versioned = false;
    std::string kind;
    // Rows then columns for a table; otherwise the axis lengths from NAXIS1 on, empty when there
    // are no axes.
    std::vector<long long> dimensions;
    bool table = false;
    int bitpix = 0;
    std::vector<std::string> formats;
};

namespace {

// The value of a keyword of the current HDU, if it is there.
bool keywordText(fitsfile *file, const char *keyword, std::string *text) {
    char value[FLEN_VALUE] = "";
    int fstat = 0;
    // A keyword that is not there puts messages on CFITSIO's error stack. The mark lets the
    // clearing below remove just those and keep earlier ones.
    fits_write_errmark();
    fits_read_key_str(file, keyword, value, nullptr, &fstat);
    fits_clear_errmark();
    if (fstat != 0) return false;
    *text = std::string(env::withoutTrailingBlanks(value));
    return true;
}

// The separator goes before each part but the first: "10" and "20" with "x" give "10x20", and no
// parts give an empty text.
std::string joined(const std::vector<std::string> &parts, const char *between) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i)
        text.append(i == 0 ? "" : between).append(parts[i]);
    return text;
}

std::vector<std::string> numberTexts(const std::vector<long long> &numbers) {
    std::vector<std::string> texts;
    for (long long number : numbers)
        texts.push_back(std::to_string(number));
    return texts;
}

std::string quotedOrNull(bool present, const std::string &text) {
    return present ? jsonString(text) : "null";
}

// Elements are inserted as they are, so texts must go through jsonStrings first, while numbers can
// be passed directly.
std::string jsonList(const std::vector<std::string> &elements) {
    return "[" + joined(elements, ", ") + "]";
}

std::vector<std::string> jsonStrings(const std::vector<std::string> &texts) {
    std::vector<std::string> strings;
    for (const std::string &text : texts)
        strings.push_back(jsonString(text));
    return strings;
}

} // namespace

std::string hduKind(fitsfile *file) {
    int fstat = 0;
    int hdutype = 0;
    int hdu = 0;
    fits_get_hdu_type(file, &hdutype, &fstat);
    fits_get_hdu_num(file, &hdu);
    // Must come before the test for a binary table: a tile-compressed image is stored as one and
    // would otherwise be listed as a table.
    if (fits_is_compressed_image(file, &fstat) != 0) return "compressed image";
    if (hdutype == BINARY_TBL) return "binary table";
    if (hdutype == ASCII_TBL) return "ASCII table";
    return hdu == 1 ? "primary" : "image";
}

// Prints what precedes the first HDU, so the CSV header appears once for all files and the JSON
// array opens here, to be closed by the destructor.
HduSummary::HduSummary(Format format) : format_(format) {
    if (format_ == Format::Csv) std::printf("file,hdu,extname,extver,type,dimensions,format\n");
    if (format_ == Format::Json) std::printf("[");
}

// Closes the array, as "[]" when no HDU was printed. Lines still held are not printed here, so
// endFile has to be called after the last HDU of each file.
HduSummary::~HduSummary() {
    if (format_ == Format::Json) std::printf("%s]\n", anyHdu_ ? "\n" : "");
}

// Stores a line for the HDU the caller has made current; nothing is printed until endFile.
void HduSummary::addCurrentHdu(fitsfile *file) {
    Line line;
    char name[FLEN_FILENAME] = "";
    int fstat = 0;
    fits_file_name(file, name, &fstat);
    line.file = name;
    fits_get_hdu_num(file, &line.hdu);
    line.named = keywordText(file, "EXTNAME", &line.extname);
    std::string version;
    line.versioned = keywordText(file, "EXTVER", &version);
    line.extver = line.versioned ? std::atol(version.c_str()) : 0;
    line.kind = hduKind(file);
    fits_write_errmark();
    line.table = line.kind == "binary table" || line.kind == "ASCII table";
    if (line.table) {
        LONGLONG rows = 0;
        int columns = 0;
        fits_get_num_rowsll(file, &rows, &fstat);
        fits_get_num_cols(file, &columns, &fstat);
        // Gives a table exactly two dimensions even when the counts could not be read, which
        // endFile relies on when it indexes them.
        line.dimensions = {rows, columns};
        for (int icol = 1; icol <= columns; ++icol) {
            std::string form;
            keywordText(file, ("TFORM" + std::to_string(icol)).c_str(), &form);
            // Added even when TFORMn is missing, as an empty text, so that entry n-1 belongs to
            // column n.
            line.formats.push_back(form);
        }
    } else {
        // Compressed images come here too; CFITSIO's image calls give the type and size of the
        // uncompressed image rather than of the table holding it.
        int naxis = 0;
        fits_get_img_type(file, &line.bitpix, &fstat);
        fits_get_img_dim(file, &naxis, &fstat);
        std::vector<LONGLONG> axes(static_cast<std::size_t>(std::max(naxis, 0)));
        if (naxis > 0) fits_get_img_sizell(file, naxis, axes.data(), &fstat);
        line.dimensions.assign(axes.begin(), axes.end());
    }
    fits_clear_errmark();
    lines_.push_back(line);
}

// Prints the lines gathered since the last call and forgets them. Text output is one aligned block
// per file; CSV and JSON continue a single list across files.
void HduSummary::endFile() {
    if (format_ == Format::Text && !lines_.empty()) {
        std::vector<std::vector<std::string>> rows = {
            {"HDU", "EXTNAME", "EXTVER", "type", "dimensions", "format"}};
        for (const Line &line : lines_) {
            // Dimensions of 100 and 5 show as "100 rows x 5 columns" for a table and as "100 x 5"
            // for an image.
            std::string dimensions = joined(numberTexts(line.dimensions), " x ");
            if (line.table)
                dimensions = std::to_string(line.dimensions[0]) + " rows x " +
                             std::to_string(line.dimensions[1]) + " columns";
            rows.push_back({std::to_string(line.hdu), oneLine(line.extname),
                            line.versioned ? std::to_string(line.extver) : "", line.kind,
                            dimensions,
                            line.table ? oneLine(joined(line.formats, " "))
                                       : "BITPIX " + std::to_string(line.bitpix)});
        }
        std::printf("%s:\n", oneLine(lines_.front().file).c_str());
        // The header row is among the rows measured, so a column is never narrower than its title.
        std::vector<std::size_t> widths(rows.front().size());
        for (const auto &row : rows)
            for (std::size_t i = 0; i < row.size(); ++i)
                widths[i] = std::max(widths[i], row[i].size());
        for (const auto &row : rows) {
            std::string text;
            for (std::size_t i = 0; i < row.size(); ++i) {
                std::string cell = row[i];
                cell.resize(std::max(widths[i], cell.size()), ' ');
                text += "  " + cell;
            }
            // Trims the padding of the last cell, and of empty cells before it, so that lines do
            // not end in blanks.
            std::printf("%s\n", std::string(env::withoutTrailingBlanks(text)).c_str());
        }
        std::printf("\n");
    }
    // Does nothing for text, which is already printed above.
    for (const Line &line : lines_) {
        if (format_ == Format::Csv) {
            std::string format =
                line.table ? joined(line.formats, " ") : std::to_string(line.bitpix);
            // The temporary strings behind these c_str() calls live until the whole printf
            // statement ends. The kind needs no csvField, since hduKind returns fixed words
            // without commas or quotes.
            std::printf("%s,%d,%s,%s,%s,%s,%s\n", csvField(line.file).c_str(), line.hdu,
                        line.named ? csvField(line.extname).c_str() : "",
                        line.versioned ? std::to_string(line.extver).c_str() : "",
                        line.kind.c_str(), joined(numberTexts(line.dimensions), "x").c_str(),
                        csvField(format).c_str());
        } else if (format_ == Format::Json) {
            // The comma is written before an object rather than after it, so the last one needs no
            // special case. `anyHdu_` stays set from file to file, which also separates the first
            // HDU of a second file from the last of the first.
            std::printf("%s\n {\"file\": %s, \"hdu\": %d, \"extname\": %s, \"extver\": %s, "
                        "\"type\": %s, \"dimensions\": %s, \"bitpix\": %s, \"formats\": %s}",
                        anyHdu_ ? "," : "", jsonString(line.file).c_str(), line.hdu,
                        quotedOrNull(line.named, line.extname).c_str(),
                        line.versioned ? std::to_string(line.extver).c_str() : "null",
                        jsonString(line.kind).c_str(),
                        jsonList(numberTexts(line.dimensions)).c_str(),
                        line.table ? "null" : std::to_string(line.bitpix).c_str(),
                        line.table ? jsonList(jsonStrings(line.formats)).c_str() : "null");
            anyHdu_ = true;
        }
    }
    // Without this the next file's listing would repeat these HDUs.
    lines_.clear();
}

} // namespace tools
