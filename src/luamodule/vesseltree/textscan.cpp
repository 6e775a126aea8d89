#include "textscan.h"

#include <charconv>
#include <cstring>

namespace {

constexpr uint32_t signbit = 0x80000000u;
constexpr uint32_t infinitybits = 0x7F800000u;
constexpr uint32_t quietnanbits = 0x7FC00000u;
constexpr uint32_t nanpayloadmask = 0x003FFFFFu;

bool isspacechar(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isdecimal(char c) { return c >= '0' && c <= '9'; }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
bool ishex(char c) { return isdecimal(c) || (lower(c) >= 'a' && lower(c) <= 'f'); }
int hexvalue(char c) { return isdecimal(c) ? c - '0' : lower(c) - 'a' + 10; }
bool isnanchar(char c) { return isdecimal(c) || (lower(c) >= 'a' && lower(c) <= 'z') || c == '_'; }

const char* skipspace(const char* p, const char* end) {
  while (p < end && isspacechar(*p)) ++p;
  return p;
}

// The number of leading characters of [p, end) that spell word (given in
// lower case), ignoring case.
size_t matchword(const char* p, const char* end, const char* word) {
  size_t n = 0;
  while (word[n] && p + n < end && lower(p[n]) == word[n]) ++n;
  return n;
}

float frombits(uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

uint32_t tobits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// The payload strtof gives "nan(sequence)": the sequence read as an
// unsigned integer in C's base-0 form (0x hex, 0 octal, else decimal,
// saturating) when it is all such digits, else none; its low 22 bits go
// below the quiet bit.
uint32_t nanpayload(const char* p, const char* end) {
  unsigned base = 10;
  if (end - p >= 2 && p[0] == '0' && lower(p[1]) == 'x') {
    base = 16;
    p += 2;
    if (p == end) return 0;  // "0x" alone: read as 0 followed by 'x'
  } else if (p < end && p[0] == '0') {
    base = 8;
  }
  uint64_t value = 0;
  for (; p < end; ++p) {
    if (!ishex(*p)) return 0;
    const unsigned digit = unsigned(hexvalue(*p));
    if (digit >= base) return 0;
    value = value > (UINT64_MAX - digit) / base ? UINT64_MAX : value * base + digit;
  }
  return uint32_t(value) & nanpayloadmask;
}

// "inf" or "infinity" at p; a longer prefix of "infinity" is no number.
const char* scaninfinity(const char* p, const char* end, uint32_t sign, float* value) {
  const size_t n = matchword(p, end, "infinity");
  if (n != 3 && n != 8) return nullptr;
  *value = frombits(sign | infinitybits);
  return p + n;
}

// "nan" or "nan(sequence)" at p; an unclosed sequence is no number.
const char* scannan(const char* p, const char* end, uint32_t sign, float* value) {
  if (matchword(p, end, "nan") != 3) return nullptr;
  p += 3;
  uint32_t payload = 0;
  if (p < end && *p == '(') {
    const char* sequence = p + 1;
    const char* close = sequence;
    while (close < end && isnanchar(*close)) ++close;
    if (close == end || *close != ')') return nullptr;
    payload = nanpayload(sequence, close);
    p = close + 1;
  }
  *value = frombits(sign | quietnanbits | payload);
  return p;
}

int64_t clamp(int64_t v, int64_t limit) { return v < -limit ? -limit : v > limit ? limit : v; }

// A decimal or hexadecimal number at p (after the sign and "0x"). Its
// significant digits are copied into a short canonical form
// "0.<digits>e<exponent>" (or "p" and a binary exponent): at most
// `keptdigits` digits, then one '1' standing for any nonzero digit beyond
// them. That keeps more digits than any halfway point between two floats
// needs, so rounding the short form rounds the number; the locale-free
// std::from_chars does the rounding.
const char* scanfinite(const char* p, const char* end, bool hex, uint32_t sign, float* value) {
  const size_t keptdigits = hex ? 16 : 120;
  char form[2 + 120 + 1 + 1 + 8];
  size_t length = 2;
  form[0] = '0';
  form[1] = '.';
  int64_t digits = 0, integerdigits = 0, leadingzeros = 0;
  bool sticky = false;
  bool point = false;
  for (; p < end; ++p) {
    if (*p == '.' && !point) {
      point = true;
      continue;
    }
    if (!(hex ? ishex(*p) : isdecimal(*p))) break;
    ++digits;
    if (!point) ++integerdigits;
    if (length == 2 && *p == '0') {
      ++leadingzeros;
    } else if (size_t(length - 2) < keptdigits) {
      form[length++] = *p;
    } else if (*p != '0') {
      sticky = true;
    }
  }
  if (digits == 0) return nullptr;
  int64_t exponent = 0;
  if (p < end && lower(*p) == (hex ? 'p' : 'e')) {
    const char* q = p + 1;
    bool negative = false;
    if (q < end && (*q == '+' || *q == '-')) negative = *q++ == '-';
    if (q == end || !isdecimal(*q)) return nullptr;  // an exponent without digits
    // Saturates far beyond any digit count a text in memory can have, so
    // that a run of zeros and the exponent offset each other exactly.
    constexpr int64_t literallimit = int64_t(1) << 61;
    for (; q < end && isdecimal(*q); ++q)
      exponent = exponent > literallimit / 10 ? literallimit : exponent * 10 + (*q - '0');
    if (negative) exponent = -exponent;
    p = q;
  }
  if (length == 2) {  // all digits zero
    *value = frombits(sign);
    return p;
  }
  if (sticky) form[length++] = '1';
  const int64_t scale = clamp(integerdigits - leadingzeros, int64_t(1) << 58);
  // Beyond +-1000 every float is infinity or zero.
  exponent = clamp((hex ? 4 * scale : scale) + exponent, 1000);
  form[length++] = hex ? 'p' : 'e';
  length = size_t(std::to_chars(form + length, form + sizeof form, exponent).ptr - form);
  float magnitude = 0.0f;
  const std::from_chars_result read =
      std::from_chars(form, form + length, magnitude,
                      hex ? std::chars_format::hex : std::chars_format::general);
  // The form is 0.d... times base^exponent with a nonzero first digit: out
  // of range means overflow for a positive exponent, underflow otherwise.
  const uint32_t bits = read.ec == std::errc::result_out_of_range
                            ? (exponent > 0 ? infinitybits : 0)
                            : tobits(magnitude);
  *value = frombits(sign | bits);
  return p;
}

// Decimal numbers whose digits form an integer w <= 2^24 (trailing zeros
// may move into the power of ten) and whose power of ten k has |k| <= 10:
// w and 10^|k| are then exact floats, so one single-precision
// multiplication or division rounds the exact value w * 10^k correctly
// (through double it would round twice). Nearly every number of a
// vessel-tree text is of this kind. Gives null for any other number, and
// for text that is no number, which the general path then reads from the
// same place.
const char* scanshortdecimal(const char* p, const char* end, uint32_t sign, float* value) {
  constexpr uint64_t limit = uint64_t(1) << 24;
  constexpr int64_t powerlimit = 10;
  constexpr int64_t exactdigits = 19;  // any 19 digits fit in 64 bits
  static const float powers[powerlimit + 1] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                               1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
  uint64_t w = 0;
  const char* first = p;
  for (unsigned digit; p < end && (digit = unsigned(*p - '0')) <= 9; ++p) w = w * 10 + digit;
  int64_t digits = p - first, k = 0;
  if (p < end && *p == '.') {
    first = ++p;
    for (unsigned digit; p < end && (digit = unsigned(*p - '0')) <= 9; ++p) w = w * 10 + digit;
    digits += p - first;
    k = first - p;
  }
  if (digits == 0 || digits > exactdigits) return nullptr;
  if (p < end && (*p == 'e' || *p == 'E')) {
    const char* q = p + 1;
    bool negative = false;
    if (q < end && (*q == '+' || *q == '-')) negative = *q++ == '-';
    if (q == end || !isdecimal(*q)) return nullptr;
    int64_t exponent = 0;
    for (; q < end && isdecimal(*q); ++q) {
      exponent = exponent * 10 + (*q - '0');
      if (exponent > (int64_t(1) << 40)) return nullptr;  // the general path decides
    }
    k += negative ? -exponent : exponent;
    p = q;
  }
  if (w == 0) {
    *value = frombits(sign);
    return p;
  }
  for (; w > limit && w % 10 == 0; w /= 10) ++k;
  if (w > limit || k < -powerlimit || k > powerlimit) return nullptr;
  const float magnitude = k >= 0 ? float(w) * powers[k] : float(w) / powers[-k];
  *value = frombits(sign | tobits(magnitude));
  return p;
}

}  // namespace

const char* scanint(const char* p, const char* end, int32_t* value) {
  p = skipspace(p, end);
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  const char* digits = p;
  constexpr int64_t limit = int64_t(1) << 31;
  int64_t magnitude = 0;
  for (; p < end && isdecimal(*p); ++p)
    if (magnitude < limit) magnitude = magnitude * 10 + (*p - '0');
  if (p == digits) return nullptr;
  if (magnitude > limit) magnitude = limit;
  *value = negative ? int32_t(-magnitude) : int32_t(magnitude == limit ? limit - 1 : magnitude);
  return p;
}

const char* scanfloat(const char* p, const char* end, float* value) {
  p = skipspace(p, end);
  uint32_t sign = 0;
  if (p < end && (*p == '+' || *p == '-')) sign = *p++ == '-' ? signbit : 0;
  if (p < end && lower(*p) == 'i') return scaninfinity(p, end, sign, value);
  if (p < end && lower(*p) == 'n') return scannan(p, end, sign, value);
  const bool hex = end - p >= 2 && p[0] == '0' && lower(p[1]) == 'x';
  if (!hex)
    if (const char* next = scanshortdecimal(p, end, sign, value)) return next;
  return scanfinite(hex ? p + 2 : p, end, hex, sign, value);
}
