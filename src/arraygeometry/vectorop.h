// Vector geometry on float arrays: transforms by a 4x4 matrix, fast and
// safe normalisation, normalised arc length. The kernels are reached only
// through their tables; a caller picks a member by operation and vector
// dimension, and the four-lane tables for vector4 data whose storage and
// matrix are 16-byte aligned.
//
// A kernel reads only `count`, `stride` and `data` of its records: its own
// dimension d says how many floats make a vector, and vector k begins
// k * d * floor(stride / d) floats after `data`.
#pragma once

#include <array>
#include <cstdint>
#include <variant>

#include "contscalararray.h"

enum vectorop : uint32_t {
  vectorop_transformpoint = 0,
  vectorop_transformdirection = 1,
  vectorop_transformhomogeneous = 2,
  vectorop_normalizefast = 3,
  vectorop_normalizesafe = 4,
};
constexpr uint32_t vectoropcount = 5;

// The matrix is the 16 floats of a matrix4x4, column by column. The generic
// members need it, and the data, at float alignment only, so they take it
// as floats rather than as a matrix4x4, whose type demands 16 bytes. The
// normalisers ignore it.
using vectorinplacefn = void (*)(const scalararray* array, const float* matrix);
using vectorretfn = void (*)(const scalararray* ret, const scalararray* arg0, const float* matrix);
// Writes the normalised arc length of every point of arg0 into ret, one
// float per point `stride` floats apart; gives the total length.
using arclengthfn = float (*)(const scalararray* ret, const scalararray* arg0);

// A slot of the mixed table: empty, or one kernel of the form the slot
// holds, told apart by its type.
using vectoropentry = std::variant<std::monostate, vectorinplacefn, vectorretfn, arclengthfn>;

constexpr uint32_t vectoroptableslots = 40;
constexpr uint32_t vector4tableslots = 15;

// In-place members of the operations for d = 2, 3, 4 in slots 0 to 14, the
// ret form in 15 to 29, the four-lane arc length in 30 to 33, the arc
// length for d = 1 to 4 in 34 to 37; 38 and 39 are empty.
extern const std::array<vectoropentry, vectoroptableslots> vectoroptable;
// By operation: the four-lane transforms, and the d = 4 normalisers (which
// need no alignment); slots 5 to 14 are null.
extern const std::array<vectorinplacefn, vector4tableslots> vector4inplacetable;
extern const std::array<vectorretfn, vector4tableslots> vector4rettable;

constexpr uint32_t vectorinplaceslot(uint32_t op, uint32_t d) { return op * 3 + d - 2; }
constexpr uint32_t vectorretslot(uint32_t op, uint32_t d) { return 15 + op * 3 + d - 2; }
constexpr uint32_t arclengthslot(uint32_t d) { return 33 + d; }
constexpr uint32_t arclengthfourlaneslot = 30;
