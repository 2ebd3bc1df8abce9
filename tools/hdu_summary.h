// One line an HDU, as fyrhead --summary lists the HDUs of files.
#ifndef FYR_TOOLS_HDU_SUMMARY_H
#define FYR_TOOLS_HDU_SUMMARY_H

#include "text_formats.h"

#include <fitsio.h>

#include <string>
#include <vector>

namespace tools {

// What HDU kind a line names: "primary", "image", "binary table", "ASCII
// table", or "compressed image" for a tile-compressed image, which a file
// holds as a binary table and CFITSIO presents as an image.
std::string hduKind(fitsfile *file);

// Writes a line an HDU: its number, EXTNAME, EXTVER, kind, dimensions (an
// image's axes, a table's rows and columns) and format (an image's BITPIX,
// a table's TFORMn). Text: for each file a line naming it and then the
// HDUs aligned under a line of headings; CSV: a line
// "file,hdu,extname,extver,type,dimensions,format" and then a record an
// HDU (dimensions "100x200", a table's "rows x columns" as "12x3", the
// TFORMn by blanks); JSON: one array of an object an HDU with the members
// file, hdu, extname and extver (null when the header has none), type,
// dimensions (an array), bitpix (null for a table) and formats (an array;
// null for an image). A compressed image has the dimensions and BITPIX of
// its image.
class HduSummary {
  public:
    explicit HduSummary(Format format);
    ~HduSummary();
    HduSummary(const HduSummary &) = delete;
    HduSummary &operator=(const HduSummary &) = delete;

    // The line of the current HDU of `file`; never reports.
    void addCurrentHdu(fitsfile *file);
    // Writes the lines of the file added since the last call.
    void endFile();

  private:
    struct Line;
    Format format_;
    std::vector<Line> lines_;
    bool anyHdu_ = false;
};

} // namespace tools

#endif
