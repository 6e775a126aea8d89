// The bounded number scanners of the vessel-tree loader: what they read,
// where they stop, and the values strtof and strtol give for the same
// characters.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "floatbits.h"
#include "vesseltree/textscan.h"

namespace {

// The text in storage of exactly its length, so that AddressSanitizer sees
// any read at or past the end.
struct exacttext {
  explicit exacttext(const std::string& s) : size(s.size()), bytes(new char[s.size() + 1]) {
    std::memcpy(bytes.get(), s.data(), s.size());
  }
  const char* begin() const { return bytes.get(); }
  const char* end() const { return bytes.get() + size; }
  size_t size;
  std::unique_ptr<char[]> bytes;
};

// Characters read by scanfloat over the whole text, -1 when it reads no
// number; the value's bits go to *bits.
long floatextent(const std::string& s, uint32_t* bits) {
  exacttext text(s);
  float value = -7.0f;
  const char* next = scanfloat(text.begin(), text.end(), &value);
  *bits = bitsof(value);
  return next ? long(next - text.begin()) : -1;
}

long intextent(const std::string& s, int32_t* value) {
  exacttext text(s);
  const char* next = scanint(text.begin(), text.end(), value);
  return next ? long(next - text.begin()) : -1;
}

struct floatrow {
  const char* text;
  long extent;    // characters read; -1: no number
  uint32_t bits;  // the value read
};

TEST(ScanFloat, FormsExtentsAndValues) {
  const floatrow rows[] = {
      {"1", 1, 0x3F800000},
      {"-2.5;", 4, 0xC0200000},
      {"+.5", 3, 0x3F000000},
      {"5.", 2, 0x40A00000},
      {"5.e1", 4, 0x42480000},
      {" \t\n\v\f\r1", 7, 0x3F800000},
      {"1.5E+2)", 6, 0x43160000},
      {"25e-1", 5, 0x40200000},
      {"007", 3, 0x40E00000},
      {"-0", 2, 0x80000000},
      {"0.000", 5, 0x00000000},
      {"1.2.3", 3, 0x3F99999A},
      {"1e5x", 3, 0x47C35000},
      {"1,5", 1, 0x3F800000},
      {"0x1p3", 5, 0x41000000},
      {"0X1P3", 5, 0x41000000},
      {"-0xA.Bp-3", 9, 0xBFAB0000},
      {"0x.8", 4, 0x3F000000},
      {"0x8.", 4, 0x41000000},
      {"00x1", 2, 0x00000000},  // "00" is a number, "00x" begins none
      {"inf", 3, 0x7F800000},
      {"-INFINITY", 9, 0xFF800000},
      {"infx", 3, 0x7F800000},
      {"InFiNiTy;", 8, 0x7F800000},
      {"nan", 3, 0x7FC00000},
      {"-NaN", 4, 0xFFC00000},
      {"nan()", 5, 0x7FC00000},
      {"nan(a_1Z);", 9, 0x7FC00000},
      {"nanx", 3, 0x7FC00000},
      {"1e39", 4, 0x7F800000},
      {"-1e39", 5, 0xFF800000},
      {"1e-46", 5, 0x00000000},
      {"-1e-46", 6, 0x80000000},
      {"1e-45", 5, 0x00000001},
      {"1e-39", 5, 0x000AE398},
      {"3.4028235e38", 12, 0x7F7FFFFF},
      {"3.4028236e38", 12, 0x7F800000},  // rounds past the largest float
      {"0x1p-149", 8, 0x00000001},
      {"0x1p-150", 8, 0x00000000},       // halfway to the smallest: to even
      {"0x1.000001p-150", 15, 0x00000001},  // just above halfway
      {"0x6ad.31ccp-137", 15, 0x006AD31D},  // 0x6ad31c + 0.75 units
      {"0x1.fffffep127", 14, 0x7F7FFFFF},
      {"0x1.ffffffp127", 14, 0x7F800000},
      {"1e99999999999999999999999", 25, 0x7F800000},
      {"0e99999999999999999999999", 25, 0x00000000},
      {"-1e-99999999999999999999", 24, 0x80000000},
      // Prefixes of a number that are none: no conversion.
      {"", -1, 0}, {"  ", -1, 0}, {"+", -1, 0}, {"-;", -1, 0}, {".", -1, 0}, {"+.e1", -1, 0},
      {"e5", -1, 0}, {"1e", -1, 0}, {"1e+", -1, 0}, {"1E-;", -1, 0}, {"0x", -1, 0},
      {"0xg", -1, 0}, {"0x.", -1, 0}, {"0x.p1", -1, 0}, {"0x1p", -1, 0}, {"0x1p-x", -1, 0},
      {"i", -1, 0}, {"in", -1, 0}, {"infi", -1, 0}, {"infinit", -1, 0}, {"na", -1, 0},
      {"nan(", -1, 0}, {"nan(ab", -1, 0}, {"nan(a-b)", -1, 0}, {"- 1", -1, 0}, {";1", -1, 0},
  };
  for (const floatrow& row : rows) {
    uint32_t bits = 0;
    const long extent = floatextent(row.text, &bits);
    EXPECT_EQ(extent, row.extent) << '"' << row.text << '"';
    if (row.extent >= 0) {
      EXPECT_EQ(bits, row.bits) << std::hex << '"' << row.text << '"';
    } else {
      EXPECT_EQ(bits, bitsof(-7.0f)) << "value untouched: \"" << row.text << '"';
    }
  }
}

TEST(ScanFloat, StopsAtTheEndOfTheText) {
  // Digits and exponent characters just past the end are never read.
  const std::string whole = "123456e7";
  struct cut {
    size_t length;
    long extent;
    float value;
  };
  const cut cuts[] = {{1, 1, 1.0f}, {3, 3, 123.0f}, {6, 6, 123456.0f}, {7, -1, 0.0f}};
  for (const cut& c : cuts) {
    uint32_t bits = 0;
    EXPECT_EQ(floatextent(whole.substr(0, c.length), &bits), c.extent) << c.length;
    if (c.extent >= 0) {
      EXPECT_EQ(bits, bitsof(c.value)) << c.length;
    }
  }
  uint32_t bits = 0;
  EXPECT_EQ(floatextent("inf", &bits), 3);      // "infinity" cut after "inf"
  EXPECT_EQ(floatextent("infini", &bits), -1);  // a cut in the middle of the word
  EXPECT_EQ(floatextent("nan(12", &bits), -1);
}

// Correct rounding where it takes more digits than any fixed buffer holds.
TEST(ScanFloat, LongDigitStringsRoundCorrectly) {
  const std::string zeros(100000, '0');
  struct row {
    std::string text;
    float value;
  };
  const row rows[] = {
      // 2^24 + 1 lies halfway between two floats: ties go to the even one,
      // anything above, however far down, goes up.
      {"16777217." + zeros, 16777216.0f},
      {"16777217." + zeros + "1", 16777218.0f},
      {"16777217" + zeros + "e-100000", 16777216.0f},
      {"16777217" + zeros + "1e-100001", 16777218.0f},
      // A run of zeros and the exponent offset each other exactly.
      {"0." + zeros + "1e100000", 0.1f},
      {"0." + zeros + "1e100001", 1.0f},
      {"1" + zeros + "e-100000", 1.0f},
      {"0x0." + zeros + "1p400004", 1.0f},
      {"0x1" + zeros + "p-400000", 1.0f},
      {"0x1000001" + zeros + "p-400000", 16777216.0f},
      {"0x1000001" + zeros + "1p-400004", 16777218.0f},
  };
  for (const row& r : rows) {
    uint32_t bits = 0;
    EXPECT_EQ(floatextent(r.text, &bits), long(r.text.size())) << r.text.substr(0, 12);
    EXPECT_EQ(bits, bitsof(r.value)) << r.text.substr(0, 12);
  }
}

// The payload of a NaN is the one strtof gives.
TEST(ScanFloat, NanPayloadsAsStrtofGivesThem) {
#ifdef _WIN32
  GTEST_SKIP() << "the scanner gives glibc's payloads; this C library's strtof gives others";
#endif
  const char* const texts[] = {
      "nan(0)",       "nan(123)",     "nan(0x7)",   "nan(0X7fFfFf)", "nan(0x400000)",
      "nan(017)",     "nan(08)",      "nan(0x)",    "nan(0xg)",      "nan(abc)",
      "nan(12_)",     "-nan(5)",      "nan(4194303)", "nan(99999999999999999999999)",
      "NAN(0xffffffffffffffffffff)",
  };
  for (const char* text : texts) {
    uint32_t bits = 0;
    ASSERT_EQ(floatextent(text, &bits), long(std::strlen(text))) << text;
    EXPECT_EQ(bits, bitsof(std::strtof(text, nullptr))) << std::hex << text;
  }
}

// Random decimal and hexadecimal numbers in every form: the same extent
// and bits as strtof (the process runs in the C locale). Hexadecimal
// results below the normal range are left out: the C library of this
// system rounds some of those wrongly (see the rows above).
TEST(ScanFloat, AgreesWithStrtofOnRandomNumbers) {
  std::mt19937_64 random(20260101);
  const char hexdigits[] = "0123456789abcdefABCDEF";
  auto pick = [&](uint64_t n) { return size_t(random() % n); };
  for (int i = 0; i < 200000; ++i) {
    const bool hex = pick(3) == 0;
    std::string s(pick(3), ' ');
    if (pick(3) == 0) s += "+-"[pick(2)];
    if (hex) s += pick(2) ? "0x" : "0X";
    const size_t digits = 1 + pick(pick(5) == 0 ? 60 : 12);
    const size_t point = pick(digits + 2);  // beyond the digits: no point
    for (size_t d = 0; d < digits; ++d) {
      if (d == point) s += '.';
      s += hex ? hexdigits[pick(22)] : char('0' + pick(pick(4) == 0 ? 2 : 10));
    }
    if (pick(2)) {
      s += hex ? "pP"[pick(2)] : "eE"[pick(2)];
      if (pick(2)) s += "+-"[pick(2)];
      s += std::to_string(pick(hex ? 400 : 100));
    }
    s += "; ";
    char* end = nullptr;
    const float expected = std::strtof(s.c_str(), &end);
    if (hex && std::fabs(expected) < 1.17549435e-38f) continue;
    uint32_t bits = 0;
    ASSERT_EQ(floatextent(s, &bits), long(end - s.c_str())) << s;
    ASSERT_EQ(bits, bitsof(expected)) << std::hex << s;
  }
}

// Decimal numbers at and just past the limits of the one-operation path
// (digits forming an integer up to 2^24, a power of ten up to 10 in
// magnitude, 19 digits), written in every placement of the point, with
// leading and trailing zeros and signs: the bits strtof gives, which are
// correctly rounded.
TEST(ScanFloat, ShortDecimalsRoundAsStrtofAtTheirLimits) {
  const uint64_t integers[] = {0,        1,        7,        10,       99,       65536,
                               8388607,  8388608,  8388609,  9999999,  16777215, 16777216,
                               16777217, 16777218, 16777219, 33554431, 33554433, 6710890,
                               1677721,  1677722,  167772160, 167772170, 99999999, 1000000000,
                               1234567890123456789u, 9999999999999999999u};
  int checked = 0;
  for (uint64_t w : integers) {
    const std::string digits = std::to_string(w);
    for (int k = -13; k <= 13; ++k)
      for (const char* zeros : {"", "0", "000"})
        for (size_t point = 0; point <= digits.size() + 1; ++point) {
          // The digits with the point before digit `point` (none past the
          // end), leading zeros, then the exponent that makes the value
          // w * 10^k.
          std::string text = zeros;
          int exponent = k;
          if (point <= digits.size()) {
            text += digits.substr(0, point) + "." + digits.substr(point);
            exponent += int(digits.size() - point);
          } else {
            text += digits;
          }
          text += "e" + std::to_string(exponent);
          for (const std::string& signed_ : {text, "-" + text, "+" + text}) {
            const float expected = std::strtof(signed_.c_str(), nullptr);
            uint32_t bits = 0;
            ASSERT_EQ(floatextent(signed_, &bits), long(signed_.size())) << signed_;
            ASSERT_EQ(bits, bitsof(expected)) << std::hex << signed_;
            ++checked;
          }
        }
  }
  EXPECT_GT(checked, 10000);
  struct row {
    const char* text;
    uint32_t bits;
  };
  const row rows[] = {
      {"6710890e1", 0x4C800004},    // halfway between 67108896 and 67108904: to even
      {"67108900", 0x4C800004},
      {"67108900.0", 0x4C800004},
      {"6710891e1", 0x4C800006},    // just past halfway: up
      {"16777217", 0x4B800000},     // halfway, one digit past the integer limit
      {"16777216e10", 0x5C1502F9},  // both limits at once
      {"1153882546489e6", 0x5D801B51},  // through double: 0x5D801B50
      {"1e10", 0x501502F9},
      {"1e-10", 0x2EDBE6FF},
      {"0.0000000001", 0x2EDBE6FF},
      {"1e11", 0x51BA43B7},
      {"1e-11", 0x2D2FEBFF},
      {"1e-45", 0x00000001},        // subnormals: the general path
      {"7.006492321624085e-46", 0x00000000},  // just below half the smallest
      {"7.006492321624087e-46", 0x00000001},  // just above it
      {"1.1754942e-38", 0x007FFFFF},
      {"1.17549435e-38", 0x00800000},
      {"0e99", 0x00000000},
      {"-0.000e-99", 0x80000000},
  };
  for (const row& r : rows) {
    uint32_t bits = 0;
    ASSERT_EQ(floatextent(r.text, &bits), long(std::strlen(r.text))) << r.text;
    EXPECT_EQ(bits, r.bits) << std::hex << r.text;
    EXPECT_EQ(bits, bitsof(std::strtof(r.text, nullptr))) << std::hex << r.text;
  }
}

TEST(ScanInt, FormsExtentsAndSaturation) {
  struct row {
    const char* text;
    long extent;
    int32_t value;
  };
  const row rows[] = {
      {"5>", 1, 5},
      {" \n+5", 4, 5},
      {"-17,", 3, -17},
      {"007", 3, 7},
      {"0x10", 1, 0},
      {"12.5", 2, 12},
      {"2147483647", 10, INT32_MAX},
      {"-2147483648", 11, INT32_MIN},
      {"2147483648", 10, INT32_MAX},
      {"4294967296", 10, INT32_MAX},
      {"-2147483649", 11, INT32_MIN},
      {"99999999999999999999999999", 26, INT32_MAX},
      {"-000000000000000000000000000001", 31, -1},
      {"", -1, 0}, {" ", -1, 0}, {"+", -1, 0}, {"-", -1, 0}, {"+-5", -1, 0}, {"- 5", -1, 0},
      {">", -1, 0}, {"x1", -1, 0},
  };
  for (const row& r : rows) {
    int32_t value = -7;
    EXPECT_EQ(intextent(r.text, &value), r.extent) << '"' << r.text << '"';
    EXPECT_EQ(value, r.extent >= 0 ? r.value : -7) << '"' << r.text << '"';
  }
  int32_t value = 0;
  EXPECT_EQ(intextent(std::string("123456").substr(0, 4), &value), 4);
  EXPECT_EQ(value, 1234);
}

}  // namespace
