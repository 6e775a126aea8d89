// The vector-op tables: the form of every slot, the shared members, the
// null slots, and the slot numbers callers compute.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <variant>

#include "vectorarrays.h"

namespace {

TEST(VectorOpTables, EverySlotHoldsItsForm) {
  // Addresses of all three function types, cast to one pointer type so that a member shared
  // between slots is counted once.
  std::set<const void*> members;
  for (uint32_t slot = 0; slot < vectoroptableslots; ++slot) {
    const vectoropentry& entry = vectoroptable[slot];
    const std::string what = "slot " + std::to_string(slot);
    if (slot < 15) {
      // ASSERT rather than EXPECT, because std::get on the wrong alternative would throw on the
      // next line.
      ASSERT_TRUE(std::holds_alternative<vectorinplacefn>(entry)) << what;
      EXPECT_NE(std::get<vectorinplacefn>(entry), nullptr) << what;
      members.insert(reinterpret_cast<const void*>(std::get<vectorinplacefn>(entry)));
    } else if (slot < 30) {
      ASSERT_TRUE(std::holds_alternative<vectorretfn>(entry)) << what;
      EXPECT_NE(std::get<vectorretfn>(entry), nullptr) << what;
      members.insert(reinterpret_cast<const void*>(std::get<vectorretfn>(entry)));
    } else if (slot < 38) {
      ASSERT_TRUE(std::holds_alternative<arclengthfn>(entry)) << what;
      EXPECT_NE(std::get<arclengthfn>(entry), nullptr) << what;
      members.insert(reinterpret_cast<const void*>(std::get<arclengthfn>(entry)));
    } else {
      EXPECT_TRUE(std::holds_alternative<std::monostate>(entry)) << what;
    }
  }
  // One four-lane arc length in slots 30 to 33; every other member apart.
  for (uint32_t slot = 31; slot <= 33; ++slot)
    EXPECT_EQ(std::get<arclengthfn>(vectoroptable[slot]), std::get<arclengthfn>(vectoroptable[30]));
  // Slots 0 to 29 give 30 distinct members, slots 30 to 33 one between them, and slots 34 to 37
  // four more. Two slots sharing a function by mistake would make the set smaller.
  EXPECT_EQ(members.size(), 30u + 1u + 4u);
}

// The three transforms need functions of their own here, since the four-lane point and direction
// members compute w from the matrix while the generic ones set it to 1. The normalisers are the
// very d = 4 members of the main table.
TEST(VectorOpTables, Vector4TablesHoldFourLaneTransformsAndTheD4Normalisers) {
  for (uint32_t op = 0; op < 3; ++op) {
    EXPECT_NE(vector4inplacetable[op], nullptr);
    EXPECT_NE(vector4rettable[op], nullptr);
    EXPECT_NE(vector4inplacetable[op], inplacemember(vectorinplaceslot(op, 4)));
    EXPECT_NE(vector4rettable[op], retmember(vectorretslot(op, 4)));
  }
  EXPECT_EQ(vector4inplacetable[vectorop_normalizefast], inplacemember(11));
  EXPECT_EQ(vector4inplacetable[vectorop_normalizesafe], inplacemember(14));
  EXPECT_EQ(vector4rettable[vectorop_normalizefast], retmember(26));
  EXPECT_EQ(vector4rettable[vectorop_normalizesafe], retmember(29));
  // Slots past the last operation stay null in both tables.
  for (uint32_t slot = vectoropcount; slot < vector4tableslots; ++slot) {
    EXPECT_EQ(vector4inplacetable[slot], nullptr) << slot;
    EXPECT_EQ(vector4rettable[slot], nullptr) << slot;
  }
}

// The slot numbers as the tables are laid out: (operation, d, in place,
// ret form).
TEST(VectorOpTables, SlotNumbers) {
  struct row {
    uint32_t op, d, inplace, ret;
  };
  // Each operation takes three consecutive slots, for d = 2, 3 and 4, and the ret form lies 15
  // above the in-place one: normalizesafe starts at 12, so d = 4 gives 14 and 29.
  const row rows[] = {
      {vectorop_transformpoint, 2, 0, 15},       {vectorop_transformpoint, 4, 2, 17},
      {vectorop_transformdirection, 3, 4, 19},   {vectorop_transformhomogeneous, 2, 6, 21},
      {vectorop_transformhomogeneous, 4, 8, 23}, {vectorop_normalizefast, 2, 9, 24},
      {vectorop_normalizefast, 3, 10, 25},       {vectorop_normalizefast, 4, 11, 26},
      {vectorop_normalizesafe, 2, 12, 27},       {vectorop_normalizesafe, 3, 13, 28},
      {vectorop_normalizesafe, 4, 14, 29},
  };
  for (const row& r : rows) {
    EXPECT_EQ(vectorinplaceslot(r.op, r.d), r.inplace);
    EXPECT_EQ(vectorretslot(r.op, r.d), r.ret);
  }
  // Arc length also has a d = 1 member, so its slots run from 34 to 37, straight after the four
  // that share the four-lane function.
  for (uint32_t d = 1; d <= 4; ++d) EXPECT_EQ(arclengthslot(d), 33 + d);
  EXPECT_EQ(arclengthfourlaneslot, 30u);
}

}  // namespace
