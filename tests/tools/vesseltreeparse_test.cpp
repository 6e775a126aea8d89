// The vessel-tree text loader: the records it builds, what each step
// refuses, and what a failed load leaves.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "vesseltree/vesseltree.h"

namespace {

// Loads text from storage of exactly its length (no terminating zero).
int32_t load(vesseltree& tree, const std::string& text) {
  std::unique_ptr<char[]> bytes(new char[text.size() + 1]);
  text.copy(bytes.get(), text.size());
  return parsetree(tree, bytes.get(), text.size());
}

std::vector<int32_t> children(const vesselnode& node) {
  return std::vector<int32_t>(node.child, node.child + node.childcount);
}

TEST(ParseTree, TwoNodeTree) {
  vesseltree tree;
  tree.linked = 1;
  ASSERT_EQ(load(tree, "{<0><(0;0;0)(1;0;0)><><><1>}{<1><(2;0;0)><><><>}"), 1);
  EXPECT_EQ(tree.linked, 0);
  ASSERT_EQ(tree.points.size(), 3u);
  ASSERT_EQ(tree.nodes.size(), 2u);
  const float xs[] = {0.0f, 1.0f, 2.0f};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(tree.points[i].x, xs[i]);
    EXPECT_EQ(tree.points[i].y, 0.0f);
    EXPECT_EQ(tree.points[i].node, -1);
  }
  EXPECT_EQ(tree.nodes[0].firstpoint, 0);
  EXPECT_EQ(tree.nodes[0].pointcount, 2);
  EXPECT_EQ(children(tree.nodes[0]), std::vector<int32_t>{1});
  EXPECT_EQ(tree.nodes[1].firstpoint, 2);
  EXPECT_EQ(tree.nodes[1].pointcount, 1);
  EXPECT_EQ(children(tree.nodes[1]), std::vector<int32_t>{});
  for (const vesselnode& node : tree.nodes) EXPECT_EQ(node.parent, -1);
}

// Each row: a text, the result, and the points and nodes it leaves (a
// failed load keeps the complete records and every point appended).
struct loadrow {
  std::string text;
  int32_t result;
  size_t points;
  size_t nodes;
};

const std::string first = "{<0><(0;0;0)><><><1>}";  // a complete first record

TEST(ParseTree, StepsAndWhatAFailureLeaves) {
  const loadrow rows[] = {
      {"", 0, 0, 0},
      {" {<0><(0;0;0)><><><1>}{<1><(1;0;0)><><><>}", 0, 0, 0},  // must begin with '{'
      {"{<1><(0;0;0)><><><>}", 0, 0, 0},                       // id is not the ordinal
      {first + "{<2><(1;0;0)><><><>}", 0, 1, 1},
      {first + "{ <1><(1;0;0)><><><>}", 0, 1, 1},              // '<' must follow at once
      {first + "{<x><(1;0;0)><><><>}", 0, 1, 1},
      {first + "{< +1 <(1;0;0)><><><>}", 1, 2, 2},             // blanks, sign; no '>' needed
      {first + "{<1x><(1;0;0)><><><>}", 1, 2, 2},
      {first + "{<1><><><>}", 0, 1, 1},                        // no "<(" at all
      {first + "{<1><(1;0)><><><>}", 0, 1, 1},                 // two numbers
      {first + "{<1><(1;2;3)(4;5)><><><>}", 0, 2, 1},          // the first point stays
      {first + "{<1><(1 ;0;0)><><><>}", 0, 1, 1},              // ';' right after the number
      {first + "{<1><( 1;\n-2;\t+3e0)><><><>}", 1, 2, 2},      // blanks before numbers
      {first + "{<1><(1;2;3", 0, 2, 1},                        // no ')' after the point
      {first + "{<1><(1;2;3)><><>}", 0, 2, 1},                 // two "><" only
      {first + "{<1><(1;2;3)><><><", 0, 2, 1},                 // child list never closed
      {first + "{<1><(1;2;3)><><><0,0,0,0,0,0,0,0>}", 1, 2, 2},
      {first + "{<1><(1;2;3)><><><0,0,0,0,0,0,0,0,0>}", 0, 2, 1},  // nine ids
      {"{<0><(0;0;0)><><><>}", 0, 1, 1},                       // largest id -1, one node
      {"{<0><(0;0;0)><><><1>}", 0, 1, 1},                      // names a node never read
      {first + "{<1><(1;0;0)><><><2>}", 0, 2, 2},
      {first + "{<1><(1;0;0)><><><>}", 1, 2, 2},
      {first + "\n-- comment\n{<1><(1;0;0)><><><>}\n", 1, 2, 2},  // text between records
      {first + "{<1><(1;0;0)><><><>", 1, 2, 2},                // no closing '}'
      {"{<0><(0;0;0)><><><1>{<1><(1;0;0)><><><>}", 0, 1, 1},   // no '}': reading ends
      // Blanks hide the boundaries: the search runs on into the next record.
      {"{<0> <(1;2;3)> <> <> <>}", 0, 1, 0},
      {"{<0> <(1;2;3)> <> <> <1>}{<1><(1;0;0)><><><>}", 0, 1, 1},
      // Points apart end the list; the rest of the field is skipped.
      {"{<0><(0;0;0) (1;1;1)><><><1>}{<1><(1;0;0)><><><>}", 1, 2, 2},
      {"{<0><(0;0;0)junk(1;1;1)><><><1>}{<1><(1;0;0)><><><>}", 1, 2, 2},
      // Fields A and B hold anything but "><".
      {"{<0><(0;0;0)><a{b}(c)<d>e><f>g<,1>h><1>}{<1><(1;0;0)><><><>}", 1, 2, 2},
      // Ids after a blank following a comma are read, after other
      // characters they are not.
      {"{<0><(0;0;0)><><><1, 2>}{<1><(1;0;0)><><><>}{<2><(2;0;0)><><><>}", 1, 3, 3},
      {"{<0><(0;0;0)><><><1 2>}{<1><(1;0;0)><><><>}{<2><(2;0;0)><><><>}", 0, 3, 3},
      {"{<0><(0;0;0)><><><1;2>}{<1><(1;0;0)><><><>}", 1, 2, 2},
      // A ',' past the list's '>' ends the list.
      {"{<0><(0;0;0)><><><1>,2}{<1><(1;0;0)><><><>}{<2><(2;0;0)><><><>}", 0, 3, 3},
      // Negative ids count in the largest id as signed numbers.
      {"{<0><(0;0;0)><><><-5,1>}{<1><(1;0;0)><><><>}", 1, 2, 2},
      // Ids beyond 32 bits saturate: 4294967296 is not 0.
      {"{<4294967296><(0;0;0)><><><1>}", 0, 0, 0},
      {first + "{<1><(1;0;0)><><><4294967297>}", 0, 2, 2},
      // The text ends at its first zero byte.
      {first + "{<1><(1;0;0)><><><>}" + std::string(1, '\0') + "{<2><(2;0;0)><><><>}", 1, 2, 2},
      {first + std::string(1, '\0') + "{<1><(1;0;0)><><><>}", 0, 1, 1},
  };
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    const loadrow& row = rows[i];
    vesseltree tree;
    addpoint(tree, 9, 9, 9);  // a load empties the tree first
    tree.linked = 1;
    EXPECT_EQ(load(tree, row.text), row.result) << "row " << i << ": " << row.text;
    EXPECT_EQ(tree.points.size(), row.points) << "row " << i;
    EXPECT_EQ(tree.nodes.size(), row.nodes) << "row " << i;
    EXPECT_EQ(tree.linked, 0) << "row " << i;
    // Complete records are contiguous point ranges in node order.
    int32_t next = 0;
    for (const vesselnode& node : tree.nodes) {
      EXPECT_EQ(node.firstpoint, next) << "row " << i;
      EXPECT_GE(node.pointcount, 1) << "row " << i;
      next += node.pointcount;
    }
  }
}

TEST(ParseTree, ChildIdsAsWritten) {
  vesseltree tree;
  ASSERT_EQ(load(tree, "{<0><(0;0;0)><><>< 3 ,-1,\n2,3>}{<1><(1;0;0)><><><>}"
                       "{<2><(2;0;0)><><><>}{<3><(3;0;0)><><><>}"),
            1);
  EXPECT_EQ(children(tree.nodes[0]), (std::vector<int32_t>{3, -1, 2, 3}));
  // What follows the point list up to the first "><" is skipped.
  ASSERT_EQ(load(tree, "{<0><(1.5;-2;0x1p-1)(4;5;6)trailing><A><B><1>}{<1><(7;8;9)><><><>}"), 1);
  ASSERT_EQ(tree.points.size(), 3u);
  EXPECT_EQ(tree.points[0].x, 1.5f);
  EXPECT_EQ(tree.points[0].y, -2.0f);
  EXPECT_EQ(tree.points[0].z, 0.5f);
  EXPECT_EQ(tree.points[1].z, 6.0f);
  EXPECT_EQ(tree.nodes[0].pointcount, 2);
}

// A point ends at the first ')' after its '(', even one inside one of its
// numbers: "nan(1)" is read whole, and its ')' ends the point list when
// what follows is not '('.
TEST(ParseTree, PointEndsAtTheFirstCloseAfterItsOpen) {
  struct row {
    const char* points;
    size_t first;  // points of the first record
  };
  const row rows[] = {
      {"(1;2;nan(1))(4;5;6)", 1},
      {"(nan();2;3)(4;5;6)", 1},
      {"(1;NAN(x);3)(4;5;6)", 1},
      {"(1;2;nan)(4;5;6)", 2},  // a NaN without parentheses holds no ')'
      {"( 1; 2;\t3)(4;5;6)", 2},
      {"(1;2;3e1)(-4.5;+5;.6)(7;8;9)", 3},
      {"(1;2;3) (4;5;6)", 1},
  };
  for (const row& r : rows) {
    vesseltree tree;
    const std::string text = std::string("{<0><") + r.points + "><><><1>}{<1><(7;8;9)><><><>}";
    EXPECT_EQ(load(tree, text), 1) << r.points;
    EXPECT_EQ(tree.nodes[0].pointcount, int32_t(r.first)) << r.points;
    EXPECT_EQ(tree.points.size(), r.first + 1) << r.points;
  }
}

// Many records: the loader's work stays proportional to the text.
TEST(ParseTree, LongTextLoadsCompletely) {
  const int32_t nodes = 20000;
  std::string text;
  for (int32_t i = 0; i < nodes; ++i) {
    text += "{<" + std::to_string(i) + "><";
    for (int k = 0; k < 5; ++k) text += "(" + std::to_string(i) + ".25;" + std::to_string(k) + ";-1e-3)";
    text += "><field A><field B><";
    if (i + 1 < nodes) text += std::to_string(i + 1);
    text += ">}\n";
  }
  vesseltree tree;
  ASSERT_EQ(load(tree, text), 1);
  EXPECT_EQ(tree.nodes.size(), size_t(nodes));
  EXPECT_EQ(tree.points.size(), size_t(nodes) * 5);
  EXPECT_EQ(tree.points.back().x, float(nodes - 1) + 0.25f);
  EXPECT_EQ(tree.points.back().z, -1e-3f);
}

}  // namespace
