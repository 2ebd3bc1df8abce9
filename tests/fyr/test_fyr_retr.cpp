// The fyr_retr family: one element of a typed array by 1-based index, bit
// for bit, for all eight element types; an index outside the array reads
// nothing.
#include "routine_test.h"

#include <cstdint>
#include <cstring>
#include <limits>

namespace {

using namespace fyrtest;

// The routines take every argument by address, as Fortran does: the element count, the 1-based
// index, the array, the result and the status. Count and index have the same type, so the compiler
// would not notice if they were exchanged.
template <typename T> using Retrieve = void (*)(const int *, const int *, const T *, T *, int *);

// Ties an element type to its routine at compile time: F must have exactly the signature for T, so
// a routine paired with the wrong type does not compile.
template <typename T, Retrieve<T> F> struct Member {
    using Type = T;
    // Count and index arrive by value and are passed on by the address of these copies, which lets
    // the tests write plain numbers.
    static void call(int el, int index, const T *data, T *value, int *status) {
        F(&el, &index, data, value, status);
    }
    // The extremes and a few inner values of the type.
    static std::vector<T> samples() {
        // lowest() is used because min() is the smallest positive normal number for float and
        // double. In the unsigned types -1 wraps to the maximum, so std::uint8_t gives 0, 255, 0,
        // 42, 255. No type's list contains 3 or 7, the values the tests put into the result
        // beforehand.
        return {std::numeric_limits<T>::lowest(), static_cast<T>(-1), T(0), static_cast<T>(42),
                std::numeric_limits<T>::max()};
    }
};

// The name in this and the following structs labels the typed tests and is also the expected start
// of the error report, so it must match the routine's text exactly.
struct Retrb : Member<std::int8_t, fyr_retrb_> {
    static constexpr const char *name = "FYR_RETRB";
};
struct Retrub : Member<std::uint8_t, fyr_retrub_> {
    static constexpr const char *name = "FYR_RETRUB";
};
struct Retrw : Member<std::int16_t, fyr_retrw_> {
    static constexpr const char *name = "FYR_RETRW";
};
struct Retruw : Member<std::uint16_t, fyr_retruw_> {
    static constexpr const char *name = "FYR_RETRUW";
};
struct Retri : Member<std::int32_t, fyr_retri_> {
    static constexpr const char *name = "FYR_RETRI";
};
struct Retrk : Member<std::int64_t, fyr_retrk_> {
    static constexpr const char *name = "FYR_RETRK";
};
struct Retrr : Member<float, fyr_retrr_> {
    static constexpr const char *name = "FYR_RETRR";
};
struct Retrd : Member<double, fyr_retrd_> {
    static constexpr const char *name = "FYR_RETRD";
};

// Compares bytes because == would call a NaN different from itself and -0 equal to 0.
template <typename T> bool sameBits(const T &a, const T &b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

template <typename M> class FyrRetr : public RoutineTest {};

using Members = ::testing::Types<Retrb, Retrub, Retrw, Retruw, Retri, Retrk, Retrr, Retrd>;

// GoogleTest asks this class for each type's label, so a failure names the routine and not just a
// position in the type list.
class MemberNames {
  public:
    template <typename M> static std::string GetName(int) { return M::name; }
};

TYPED_TEST_SUITE(FyrRetr, Members, MemberNames);

TYPED_TEST(FyrRetr, EveryIndexFromFirstToLastGivesItsElement) {
    using T = typename TypeParam::Type;
    const std::vector<T> data = TypeParam::samples();
    const int el = static_cast<int>(data.size());
    for (int index = 1; index <= el; ++index) {
        // None of the samples is 7, so a routine that returns without storing anything is noticed
        // at each index.
        T value = T(7);
        int status = 0;
        TypeParam::call(el, index, data.data(), &value, &status);
        EXPECT_TRUE(sameBits(value, data[index - 1])) << "index " << index;
        EXPECT_EQ(status, 0);
    }
    // Checked once after the loop: reports accumulate, so one from any index would still be
    // pending here.
    EXPECT_EQ(pendingErrorCount(), 0);
}

// With one element, index 1 is both the first and the last, so both limits of the range check are
// met at once.
TYPED_TEST(FyrRetr, SingleElementArray) {
    using T = typename TypeParam::Type;
    const T only = std::numeric_limits<T>::max();
    T value = T(0);
    int status = 0;
    TypeParam::call(1, 1, &only, &value, &status);
    EXPECT_TRUE(sameBits(value, only));
}

TYPED_TEST(FyrRetr, NonZeroStatusLeavesTheValueAlone) {
    using T = typename TypeParam::Type;
    const std::vector<T> data = TypeParam::samples();
    T value = T(3);
    int status = ABORT_STATUS;
    // Index and array are valid here, so only the status set beforehand can keep the value from
    // being stored.
    TypeParam::call(static_cast<int>(data.size()), 1, data.data(), &value, &status);
    EXPECT_TRUE(sameBits(value, T(3)));
    EXPECT_EQ(status, ABORT_STATUS);
    EXPECT_EQ(pendingErrorCount(), 0);
}

// The array is exactly `el` elements long, so the sanitizer build would
// also catch a read outside it.
TYPED_TEST(FyrRetr, IndexOutsideTheArrayReadsNothingAndIsReported) {
    using T = typename TypeParam::Type;
    const std::vector<T> data = TypeParam::samples();
    const int el = static_cast<int>(data.size());
    // With five samples, 0 and 6 lie just outside the range. The two extremes would overflow if
    // the index were reduced by one or scaled in int arithmetic before being checked.
    for (int index :
         {0, -1, el + 1, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}) {
        // The whole list of pending texts is compared below, so the report of the previous index
        // has to go first.
        discardReports();
        T value = T(3);
        int status = 0;
        TypeParam::call(el, index, data.data(), &value, &status);
        EXPECT_TRUE(sameBits(value, T(3))) << "index " << index;
        EXPECT_EQ(status, FYR__ERROR) << "index " << index;
        EXPECT_EQ(pendingTexts(), Texts{std::string(TypeParam::name) + ": Index " +
                                        std::to_string(index) + " is outside the array of " +
                                        std::to_string(el) + " elements (programming error)."});
    }
    // An empty array has no element 1.
    discardReports();
    T value = T(3);
    int status = 0;
    // The count alone decides: the array behind the pointer does have elements, but with a count
    // of 0 even index 1 is refused.
    TypeParam::call(0, 1, data.data(), &value, &status);
    EXPECT_EQ(status, FYR__ERROR);
    EXPECT_TRUE(sameBits(value, T(3)));
}

// The same byte is 255 to the unsigned routine and -1 to the signed one.
TEST(FyrRetrBits, SignednessIsOnlyTheType) {
    const std::uint8_t byte[1] = {0xFF};
    std::uint8_t unsignedByte = 0;
    std::int8_t signedByte = 0;
    int status = 0;
    int el = 1;
    int index = 1;
    fyr_retrub_(&el, &index, byte, &unsignedByte, &status);
    // C++ allows an object to be read through the signed or unsigned counterpart of its type, so
    // this cast gives the same byte a second reading: 0xFF is 255, or 255 - 256 = -1.
    fyr_retrb_(&el, &index, reinterpret_cast<const std::int8_t *>(byte), &signedByte, &status);
    EXPECT_EQ(unsignedByte, 255);
    EXPECT_EQ(signedByte, -1);

    // The first word differs from the second, so a result of 4660 (0x1234) would show that the
    // wrong element was taken.
    const std::uint16_t word[2] = {0x1234, 0xFFFF};
    std::uint16_t unsignedWord = 0;
    std::int16_t signedWord = 0;
    el = 2;
    index = 2;
    fyr_retruw_(&el, &index, word, &unsignedWord, &status);
    fyr_retrw_(&el, &index, reinterpret_cast<const std::int16_t *>(word), &signedWord, &status);
    EXPECT_EQ(unsignedWord, 65535);
    EXPECT_EQ(signedWord, -1);
    // One check covers all four calls, since they share the status and a failure in one would stop
    // those after it.
    EXPECT_EQ(status, 0);
}

// Floating-point elements are copied, never loaded as numbers: NaN
// payloads, signalling NaNs, infinities and -0 keep their bits.
template <typename T, typename Bits> void expectBitsKept(const std::vector<Bits> &patterns) {
    std::vector<T> data(patterns.size());
    // The patterns enter the array as bytes, never as floating-point values. T and Bits must have
    // the same size for this copy to fit.
    std::memcpy(data.data(), patterns.data(), patterns.size() * sizeof(T));
    const int el = static_cast<int>(data.size());
    for (int index = 1; index <= el; ++index) {
        T value{};
        int status = 0;
        // The branch must be chosen at compile time: with an ordinary if, both calls would be
        // compiled and one would pass pointers of the wrong type.
        if constexpr (sizeof(T) == 8) {
            fyr_retrd_(&el, &index, data.data(), &value, &status);
        } else {
            fyr_retrr_(&el, &index, data.data(), &value, &status);
        }
        Bits bits = 0;
        // Copied back to an integer for the comparison, since NaNs never compare equal as numbers.
        std::memcpy(&bits, &value, sizeof bits);
        EXPECT_EQ(bits, patterns[index - 1]) << std::hex << "pattern 0x" << patterns[index - 1];
    }
}

TEST(FyrRetrBits, DoublesKeepTheirBits) {
    // The first pattern is the most telling: an operation that quiets a NaN sets the top fraction
    // bit and turns 0x7FF0000000000001 into 0x7FF8000000000001.
    expectBitsKept<double, std::uint64_t>({
        0x7FF0000000000001ull, // signalling NaN, smallest payload
        0x7FF8DEADBEEF0001ull, // quiet NaN with a payload
        0xFFF8000000000000ull, // negative quiet NaN
        0x7FF0000000000000ull, // +infinity
        0xFFF0000000000000ull, // -infinity
        0x8000000000000000ull, // -0
        0x0000000000000001ull, // smallest subnormal
    });
}

TEST(FyrRetrBits, FloatsKeepTheirBits) {
    // Widening to double and back would quiet the first pattern, giving 0x7FC00001 instead of
    // 0x7F800001, so this also rules out a detour through double.
    expectBitsKept<float, std::uint32_t>({
        0x7F800001u, // signalling NaN
        0xFFC00123u, // negative quiet NaN with a payload
        0x7F800000u, // +infinity
        0xFF800000u, // -infinity
        0x80000000u, // -0
        0x00000001u, // smallest subnormal
    });
}

} // namespace
