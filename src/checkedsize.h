// Byte sizes, offsets and addresses computed from the records' 32-bit words
// without wrapping, on every target (32-bit x86 has no 128-bit integer).
//
// A count times a stride times a scalar size, or three volume sizes
// multiplied, can pass 64 bits. A `checkedsize` holds the exact value while
// it fits in 64 bits and otherwise marks it as past 2^64 - 1; a size past
// that compares above every size that fits, so the tests made on such sizes
// (against a storage size, the room left in the address space, a limit) give
// the answer of exact arithmetic. The uses compare a computed size with one
// that fits; two sizes that are both past compare equal.
#pragma once

#include <cstdint>

class checkedsize {
 public:
  constexpr checkedsize(uint64_t value) : exact(value), past(false) {}

  // Whether the value fits in 64 bits; value() is meaningful only then.
  constexpr bool fits() const { return !past; }
  constexpr uint64_t value() const { return exact; }

  friend constexpr checkedsize operator+(checkedsize a, checkedsize b) {
    uint64_t sum = 0;
    const bool over = __builtin_add_overflow(a.exact, b.exact, &sum);
    return checkedsize(sum, a.past || b.past || over);
  }

  // An exact zero times anything is zero.
  friend constexpr checkedsize operator*(checkedsize a, checkedsize b) {
    if (a.iszero() || b.iszero()) return 0;
    uint64_t product = 0;
    const bool over = __builtin_mul_overflow(a.exact, b.exact, &product);
    return checkedsize(product, a.past || b.past || over);
  }

  friend constexpr bool operator<(checkedsize a, checkedsize b) {
    if (a.past || b.past) return !a.past;
    return a.exact < b.exact;
  }
  friend constexpr bool operator>(checkedsize a, checkedsize b) { return b < a; }
  friend constexpr bool operator<=(checkedsize a, checkedsize b) { return !(b < a); }
  friend constexpr bool operator>=(checkedsize a, checkedsize b) { return !(a < b); }
  friend constexpr bool operator==(checkedsize a, checkedsize b) { return !(a < b) && !(b < a); }
  friend constexpr bool operator!=(checkedsize a, checkedsize b) { return !(a == b); }

 private:
  constexpr checkedsize(uint64_t value, bool over) : exact(value), past(over) {}
  constexpr bool iszero() const { return !past && exact == 0; }

  uint64_t exact;
  bool past;
};
