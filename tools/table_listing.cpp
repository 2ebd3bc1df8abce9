// The listing of a table; see table_listing.h.
#include "table_listing.h"

#include "text_formats.h"

#include "strings/string_views.h"

#include <algorithm>
#include <cstdio>

namespace tools {

namespace {

// A string element in the text listing: quoted when it would not read as
// one word.
std::string shownString(const std::string &text) {
    std::string shown = oneLine(text);
    bool oneWord = !shown.empty() && shown.find_first_of(" \"") == std::string::npos;
    return oneWord ? shown : doubleQuoted(shown);
}

// An element as the text listing shows it.
std::string textOf(const Value &element) {
    switch (element.kind) {
    case Value::Kind::Undefined:
        return "undef";
    case Value::Kind::String:
        return shownString(element.text);
    case Value::Kind::Logical:
        return element.text == "true" ? "T" : "F";
    case Value::Kind::Pair:
        return "(" + element.text + ", " + element.second + ")";
    case Value::Kind::Number:
    case Value::Kind::Array:
        break;
    }
    return element.text;
}

// The cell of `row` as the text listing shows it: its element, or its
// elements in brackets.
std::string cellText(const Column &column, long long row) {
    Value cell = cellOf(column, row, Digits::Shown);
    if (cell.kind != Value::Kind::Array) return textOf(cell);
    std::string text = "[";
    for (std::size_t k = 0; k < cell.elements.size(); ++k)
        text.append(k == 0 ? "" : " ").append(textOf(cell.elements[k]));
    return text + "]";
}

// The cell of `row` in a machine-readable form.
std::string cellField(const Column &column, long long row, Format format) {
    Value cell = cellOf(column, row, Digits::Exact);
    return format == Format::Json ? jsonValue(cell) : csvValue(cell);
}

void printLine(const std::string &line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
}

// A CSV record of fields already in CSV form.
void printCsv(const std::vector<std::string> &fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i)
        line.append(i == 0 ? "" : ",").append(fields[i]);
    printLine(line);
}

std::string jsonEntry(const ColumnEntry &entry) {
    return "{\"name\": " + jsonString(entry.name) + ", \"type\": " + jsonString(entry.type) +
           ", \"cell\": " + jsonString(entry.cell) + ", \"unit\": " + jsonString(entry.unit) +
           ", \"listed\": " + (entry.listed ? "true" : "false") + "}";
}

std::size_t widestCell(const std::vector<std::vector<std::string>> &rows, std::size_t i) {
    std::size_t widest = 0;
    for (const auto &row : rows)
        widest = std::max(widest, row[i].size());
    return widest;
}

} // namespace

void TableListing::alignedRows(const std::vector<std::vector<std::string>> &rows) {
    if (rows.empty()) return;
    widths_.resize(std::max(widths_.size(), rows[0].size()));
    for (std::size_t i = 0; i < rows[0].size(); ++i)
        widths_[i] = std::max(widths_[i], widestCell(rows, i));
    for (const auto &row : rows) {
        std::string line;
        for (std::size_t i = 0; i < row.size(); ++i) {
            std::string text = row[i];
            text.resize(std::max(widths_[i], text.size()), ' ');
            line += (i == 0 ? "" : "  ") + text;
        }
        printLine(std::string(env::withoutTrailingBlanks(line)));
    }
}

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
    std::vector<std::vector<std::string>> listing = {{"column", "type", "cell", "unit"}};
    for (const ColumnEntry &entry : entries)
        listing.push_back({oneLine(entry.name), entry.type, entry.cell, oneLine(entry.unit)});
    alignedRows(listing);
    widths_.clear();
}

void TableListing::rows(const std::vector<Column> &columns, long long first, long long count) {
    if (columns.empty()) return;
    std::vector<std::vector<std::string>> lines;
    if (!headed_) {
        headed_ = true;
        std::vector<std::string> names = {"row"};
        for (const Column &column : columns)
            names.push_back(format_ == Format::Text ? oneLine(column.name) : csvField(column.name));
        if (format_ == Format::Text) {
            std::printf("\n");
            lines.push_back(names);
        } else if (format_ == Format::Csv) {
            printCsv(names);
        }
    }
    for (long long row = 0; row < count; ++row) {
        std::vector<std::string> cells = {std::to_string(first + row)};
        for (const Column &column : columns)
            cells.push_back(format_ == Format::Text ? cellText(column, row)
                                                    : cellField(column, row, format_));
        if (format_ == Format::Json) {
            std::string line = anyRow_ ? ",\n  [" : "\n  [";
            for (std::size_t i = 0; i < cells.size(); ++i)
                line.append(i == 0 ? "" : ", ").append(cells[i]);
            std::fputs((line + "]").c_str(), stdout);
        } else if (format_ == Format::Csv) {
            printCsv(cells);
        } else {
            lines.push_back(std::move(cells));
        }
        anyRow_ = true;
    }
    alignedRows(lines);
}

void TableListing::end(long long shown, long long rows) {
    if (format_ == Format::Json) {
        std::printf("%s]}\n", anyRow_ ? "\n " : "");
    } else if (format_ == Format::Text && headed_ && shown < rows) {
        std::printf("(%lld of %lld rows shown)\n", shown, rows);
    }
}

} // namespace tools
