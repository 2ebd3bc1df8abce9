// The listing of a table; see table_listing.h.
#include "table_listing.h"

#include "text_formats.h"

#include "strings/string_views.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace tools {

namespace {

// A string element in the text listing: quoted when it would not read as
// one word.
std::string shownString(const std::string &text) {
    // Control characters are escaped first, so the test for a blank or a quote sees the text as it
    // will print. An empty string becomes "" and a"b becomes "a""b".
    std::string shown = oneLine(text);
    bool oneWord = !shown.empty() && shown.find_first_of(" \"") == std::string::npos;
    return oneWord ? shown : doubleQuoted(shown);
}

// Appends an element as the text listing shows it.
void appendText(std::string *out, const Value &element) {
    switch (element.kind) {
    case Value::Kind::Undefined:
        out->append("undef");
        return;
    case Value::Kind::String:
        out->append(shownString(element.text));
        return;
    case Value::Kind::Logical:
        out->append(element.text == "true" ? "T" : "F");
        return;
    case Value::Kind::Pair:
        out->append("(").append(element.text).append(", ").append(element.second).append(")");
        return;
    case Value::Kind::Number:
    case Value::Kind::Array:
        break;
    }
    out->append(element.text);
}

// Appends the cell of `row` as the text listing shows it: its element, or
// its elements in brackets.
void appendCellText(std::string *out, const Column &column, long long row) {
    Value cell = cellOf(column, row, Digits::Shown);
    if (cell.kind != Value::Kind::Array) {
        appendText(out, cell);
        return;
    }
    *out += '[';
    // One blank separates the elements; an array of none prints as [].
    for (std::size_t k = 0; k < cell.elements.size(); ++k) {
        if (k != 0) *out += ' ';
        appendText(out, cell.elements[k]);
    }
    *out += ']';
}

// The cell of `row` in a machine-readable form.
std::string cellField(const Column &column, long long row, Format format) {
    Value cell = cellOf(column, row, Digits::Exact);
    return format == Format::Json ? jsonValue(cell) : csvValue(cell);
}

std::string jsonEntry(const ColumnEntry &entry) {
    return "{\"name\": " + jsonString(entry.name) + ", \"type\": " + jsonString(entry.type) +
           ", \"cell\": " + jsonString(entry.cell) + ", \"unit\": " + jsonString(entry.unit) +
           ", \"listed\": " + (entry.listed ? "true" : "false") + "}";
}

} // namespace

// Works in two passes, since no line can be padded before the widest cell of the block is known.
// Each column needs as many ends as the first, whose count gives the number of rows.
void TableListing::alignedRows(const Cells &cells, std::string *out) {
    std::size_t columns = cells.ends.size();
    if (columns == 0 || cells.ends[0].empty()) return;
    // The widths only grow and outlive the call: after a block with a cell of 8 characters, a
    // later one with at most 5 is still padded to 8.
    widths_.resize(std::max(widths_.size(), columns));
    for (std::size_t c = 0; c < columns; ++c) {
        std::size_t start = 0;
        for (std::size_t end : cells.ends[c]) {
            widths_[c] = std::max(widths_[c], end - start);
            start = end;
        }
    }
    std::vector<std::size_t> starts(columns, 0);
    for (std::size_t r = 0; r < cells.ends[0].size(); ++r) {
        std::size_t lineStart = out->size();
        for (std::size_t c = 0; c < columns; ++c) {
            std::size_t end = cells.ends[c][r];
            if (c != 0) out->append(2, ' ');
            out->append(cells.texts[c], starts[c], end - starts[c]);
            // The first pass made the width at least as long as this text, so the unsigned
            // difference cannot wrap.
            out->append(widths_[c] - std::min(widths_[c], end - starts[c]), ' ');
            starts[c] = end;
        }
        // Drops the padding at the end of the line. The search runs over all of out, so for a line
        // of blanks alone it stops in an earlier line or finds nothing; the line is then cut back
        // to its start and earlier lines keep their text.
        std::size_t used = out->find_last_not_of(' ');
        out->resize(used == std::string::npos || used < lineStart ? lineStart : used + 1);
        *out += '\n';
    }
}

// The end is taken after the append, so it is the offset just past this text; rows() keeps the
// same order where it writes into texts itself.
void TableListing::Cells::add(std::size_t column, std::string_view text) {
    texts[column].append(text);
    ends[column].push_back(texts[column].size());
}

// Must come before the first rows(). JSON is left inside the open rows array, which end() closes;
// CSV writes nothing yet, as its header line comes with the first block.
void TableListing::begin(const TableTitle &title, const std::vector<ColumnEntry> &entries) {
    if (format_ == Format::Json) {
        std::printf("{\"table\": %s, \"file\": %s, \"hdu\": %d, \"rows_in_table\": %lld,\n"
                    " \"columns\": [",
                    jsonString(title.text).c_str(), jsonString(title.file).c_str(), title.hdu,
                    title.rows);
        for (std::size_t i = 0; i < entries.size(); ++i)
            std::printf("%s\n  %s", i == 0 ? "" : ",", jsonEntry(entries[i]).c_str());
        std::printf("],\n \"rows\": [");
        return;
    }
    if (format_ == Format::Csv) return;
    std::printf("%s: %zu columns, %lld rows\n\n", oneLine(title.text).c_str(), entries.size(),
                title.rows);
    Cells listing(4);
    auto addLine = [&](const std::vector<std::string> &line) {
        for (std::size_t c = 0; c < line.size(); ++c)
            listing.add(c, line[c]);
    };
    addLine({"column", "type", "cell", "unit"});
    for (const ColumnEntry &entry : entries)
        addLine({oneLine(entry.name), entry.type, entry.cell, oneLine(entry.unit)});
    std::string out;
    alignedRows(listing, &out);
    std::fwrite(out.data(), 1, out.size(), stdout);
    // The widths of the column list must not carry over, or alignedRows would pad the table's rows
    // to them.
    widths_.clear();
}

void TableListing::rows(const std::vector<Column> &columns, long long first, long long count) {
    // Without columns headed_ stays false too, so end() adds no count of rows in text.
    if (columns.empty()) return;
    std::string out;
    Cells cells(columns.size() + 1);
    // The names go out once, with the first block, even when it has no rows. In text they join the
    // block's cells, so that they count towards the widths.
    if (!headed_) {
        headed_ = true;
        if (format_ == Format::Text) {
            out += '\n';
            cells.add(0, "row");
            for (std::size_t c = 0; c < columns.size(); ++c)
                cells.add(c + 1, oneLine(columns[c].name));
        } else if (format_ == Format::Csv) {
            out += "row";
            for (const Column &column : columns)
                out.append(",").append(csvField(column.name));
            out += '\n';
        }
    }
    for (long long row = 0; row < count; ++row) {
        // 24 characters hold any 64-bit number with its sign, at most 20. The view into them lasts
        // for one pass of the loop, so the text is copied out below.
        char number[24];
        std::string_view shown(
            number, static_cast<std::size_t>(
                        std::to_chars(number, number + sizeof number, first + row).ptr - number));
        if (format_ == Format::Text) {
            cells.add(0, shown);
            for (std::size_t c = 0; c < columns.size(); ++c) {
                appendCellText(&cells.texts[c + 1], columns[c], row);
                cells.ends[c + 1].push_back(cells.texts[c + 1].size());
            }
        } else {
            bool json = format_ == Format::Json;
            // anyRow_ outlives the block, so the first row of a second block still gets the comma
            // that separates it from the row before.
            out.append(json ? (anyRow_ ? ",\n  [" : "\n  [") : "").append(shown);
            for (const Column &column : columns)
                out.append(json ? ", " : ",").append(cellField(column, row, format_));
            out.append(json ? "]" : "\n");
        }
        anyRow_ = true;
    }
    if (format_ == Format::Text) alignedRows(cells, &out);
    std::fwrite(out.data(), 1, out.size(), stdout);
}

void TableListing::end(long long shown, long long rows) {
    if (format_ == Format::Json) {
        // After at least one row the closing bracket goes on a line of its own; without one the
        // array closes as [].
        std::printf("%s]}\n", anyRow_ ? "\n " : "");
    } else if (format_ == Format::Text && headed_ && shown < rows) {
        std::printf("(%lld of %lld rows shown)\n", shown, rows);
    }
}

} // namespace tools
