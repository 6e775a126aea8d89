// Number scanners over a text of known length, for the vessel-tree loader.
//
// Each reads the input item that the scanf conversion of its name reads
// (the C standard's rule: white space first, then the longest sequence
// that is, or begins, a number of the conversion's form; the conversion
// fails when that sequence is not a whole number), but never reads at or
// past `end`, never measures the rest of the text and ignores the process
// locale (the decimal point is '.', white space is " \t\n\v\f\r").
// Both return the position just past the number, or null when no number
// was read (then *value is untouched).
#pragma once

#include <cstdint>

// "%d": optional white space, an optional sign, one or more decimal
// digits. A value beyond the 32-bit range saturates to INT32_MIN or
// INT32_MAX (what strtol gives where long has 32 bits).
const char* scanint(const char* p, const char* end, int32_t* value);

// "%f": optional white space, an optional sign, then a decimal number
// (digits with an optional '.', at least one digit, an optional exponent
// 'e' with an optional sign and at least one digit), a hexadecimal one
// ("0x", hex digits with an optional '.', at least one digit, an optional
// exponent 'p'), "inf", "infinity", "nan" or "nan(" letters, digits and
// '_' ")", the words in either case. The value is the correctly rounded
// float (round to nearest even), as strtof gives it for the same
// characters; out-of-range values give infinity or zero of the sign
// read; a NaN carries the payload strtof gives it.
const char* scanfloat(const char* p, const char* end, float* value);
