// The column-type table against CFITSIO's own reading of each TFORM
// letter and the C type of each native buffer: a row whose letter, CFITSIO
// types or element size disagree would make the object library, the table
// routines and fyrtab disagree with the file.
#include "support/column_types.h"

#include <gtest/gtest.h>

#include <fitsio.h>

#include <cstddef>
#include <set>
#include <string>

namespace {

// The bytes of a C element of CFITSIO's buffer type `datatype`.
std::size_t bufferElementBytes(int datatype) {
    switch (datatype) {
    case TBYTE:
        return sizeof(unsigned char);
    case TSHORT:
        return sizeof(short);
    case TINT:
        return sizeof(int);
    case TLONG:
        return sizeof(long);
    case TFLOAT:
        return sizeof(float);
    case TDOUBLE:
        return sizeof(double);
    case TLONGLONG:
        return sizeof(long long);
    case TULONGLONG:
        return sizeof(unsigned long long);
    case TCOMPLEX:
        return 2 * sizeof(float);
    case TDBLCOMPLEX:
        return 2 * sizeof(double);
    }
    return 0;
}

} // namespace

TEST(ColumnTypes, EachRowIsWhatCfitsioReadsOfItsLetter) {
    std::set<int> codes;
    for (const env::ColumnType &type : env::COLUMN_TYPES) {
        SCOPED_TRACE(type.name);
        std::string tform = std::string("1") + type.letter;
        int datatype = 0;
        long repeat = 0;
        long width = 0;
        int fstat = 0;
        fits_binary_tform(tform.data(), &datatype, &repeat, &width, &fstat);
        ASSERT_EQ(fstat, 0);
        EXPECT_EQ(datatype, type.datatype);
        // A bit column's row counts the bytes of eight bits.
        EXPECT_EQ(width, type.code == KEL__BITTYPE ? 1 : type.bytes);
        EXPECT_EQ(bufferElementBytes(type.native), static_cast<std::size_t>(type.bytes));
        EXPECT_EQ(env::columnType(type.code), &type);
        // An unsigned K column is a K column of the file, told by its TZEROn.
        const env::ColumnType *ofFile = env::columnTypeOfDatatype(type.datatype);
        EXPECT_EQ(ofFile, type.code == KEL__UKINTTYPE ? env::columnType(KEL__KINTTYPE) : &type);
        EXPECT_TRUE(codes.insert(type.code).second) << "a type code stands in two rows";
    }
}

TEST(ColumnTypes, TypesWithoutDataHaveNoRow) {
    for (int code : {KEL__BADTYPE, KEL__OBJECTTYPE, KEL__UNDEFTYPE})
        EXPECT_EQ(env::columnType(code), nullptr) << code;
    for (int datatype : {-TSTRING, -TBYTE, -TLONGLONG})
        EXPECT_EQ(env::columnTypeOfDatatype(datatype), nullptr) << datatype;
}
