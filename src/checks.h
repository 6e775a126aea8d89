// The library's consistency checks: every report names the library's
// source, one fixed line per checking place, and the tested expression.
#pragma once

#include <cstdint>

#include "contscalararray.h"

inline constexpr const char* checksource = "..\\src\\contscalararray.cpp";

inline constexpr const char* expr_vectordim = "vectordim <= 4";
inline constexpr const char* expr_nevergethere = "\"never get here\" == NULL";
inline constexpr const char* expr_sametype = "ret->type == arg0->type";
inline constexpr const char* expr_instride = "sarrayIn->stride";
inline constexpr const char* expr_outstride = "sarrayOut->stride";
inline constexpr const char* expr_invectordim = "sarrayIn->vectordim > 0 && sarrayIn->vectordim < 5";

// The fixed lines of the checks.
enum checkline : int32_t {
  line_step1 = 506,  // pass step of a run with one array
  line_step2 = 549,  // ... with two arrays
  line_step3 = 595,  // ... with three arrays
  line_step4 = 645,  // ... with four arrays
  line_clear = 960,
  line_copybroadcast = 993,
  line_copyfullvector = 1018,
  line_unoptype = 2119,
  line_typecast = 2338,
  line_typeconvert = 2381,
  line_convertinstride = 2577,
  line_convertoutstride = 2578,
  line_convertvectordim = 2579,
  // the two-input kernels' vectordim switch, by operation and operand mode
  line_addbroadcast = 1463,
  line_subbroadcast = 1476,
  line_mulbroadcast = 1489,
  line_divbroadcast = 1502,
  line_minbroadcast = 1515,
  line_maxbroadcast = 1528,
  line_addsatbroadcast = 1544,
  line_subsatbroadcast = 1559,
  line_mulsatbroadcast = 1574,
  line_divsatbroadcast = 1589,
  line_addfullvector = 1608,
  line_subfullvector = 1621,
  line_mulfullvector = 1634,
  line_divfullvector = 1647,
  line_minfullvector = 1660,
  line_maxfullvector = 1673,
  line_addsatfullvector = 1689,
  line_subsatfullvector = 1704,
  line_mulsatfullvector = 1719,
  line_divsatfullvector = 1734,
};

// The lines of the blend kernels' "never get here" report, by member (the
// float one, the integer ones), operand mode (broadcast, fullvector) and
// operation (lerp, lerpinv, madd, maddsat).
inline constexpr int32_t blendlines[2][2][4] = {
    {{1953, 1969, 1983, 1999}, {2019, 2034, 2049, 2065}},
    {{1781, 1797, 1811, 1827}, {1848, 1865, 1879, 1895}},
};

// Reports a failed check; the caller goes on as its operation states.
inline bool checked(bool ok, int32_t line, const char* expression) {
  if (!ok) assertfailed(checksource, line, expression);
  return ok;
}
