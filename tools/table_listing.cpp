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

std::string textOf(const Element &element) {
    return element.string ? shownString(element.text) : element.text;
}

std::string jsonOf(const Element &element) {
    if (element.undefined) return "null";
    return element.string ? jsonString(element.text) : element.text;
}

// The cell of `row`: its element, or its elements in brackets.
std::string cellText(const Column &column, long long row, Format format) {
    if (column.data.empty()) return format == Format::Json ? "null" : "";
    auto first = static_cast<std::size_t>(row) * static_cast<std::size_t>(column.length);
    auto shown = [&](std::size_t index) {
        Element element = elementOf(column, index);
        return format == Format::Json ? jsonOf(element) : textOf(element);
    };
    if (column.length == 1) return shown(first);
    const char *separator = format == Format::Json ? ", " : " ";
    std::string text = "[";
    for (int k = 0; k < column.length; ++k)
        text.append(k == 0 ? "" : separator).append(shown(first + static_cast<std::size_t>(k)));
    return text + "]";
}

void printLine(const std::string &line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
}

void printCsv(const std::vector<std::string> &cells) {
    std::string line;
    for (std::size_t i = 0; i < cells.size(); ++i)
        line.append(i == 0 ? "" : ",").append(csvField(cells[i]));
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
            names.push_back(format_ == Format::Text ? oneLine(column.name) : column.name);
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
            cells.push_back(cellText(column, row, format_));
        if (format_ == Format::Json) {
            std::string line = anyRow_ ? ",\n  [" : "\n  [";
            for (std::size_t i = 1; i < cells.size(); ++i)
                line.append(i == 1 ? "" : ", ").append(cells[i]);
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
