// Tests of set file lines: separators, blanks, numbers, missing lines, shapes, and contained names.
#include "core/set_file.h"

#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

// Each case pairs a line as written with the text stored for it. The "s" suffix keeps the embedded
// NULs, which a plain literal would cut off at the first one. For example, "a,  b" loses the ", "
// to a NUL and keeps the second blank, giving "a", NUL, " b".
TEST(SetFile, SeparatorsTurnIntoNulAndOnlyTheSpaceAfterACommaGoes) {
  struct Case {
    std::string line;
    std::string stored;
  } cases[] = {
      {"Beach, Pictures/x.jpg,City", "Beach\0Pictures/x.jpg\0City"s},
      {"a,,b", "a\0\0b"s},
      {"a ,b", "a \0b"s},         // a blank before the comma stays with the entry before it
      {"a,  b", "a\0 b"s},        // only one space after the comma is dropped
      {" a, b ", " a\0b "s},      // leading and trailing blanks stay
      {"a, ,b", "a\0\0b"s},       // ", " first, then the lone ","
      {"a,", "a\0"s},
      {"", ""},
      {"Sun Set", "Sun Set"},
  };
  for (const Case& c : cases) EXPECT_EQ(SeparateEntries(c.line), c.stored) << c.line;
}

// One NUL splits into two empty entries, but an empty text gives no entries at all. So a line
// holding only a separator differs from an empty line.
TEST(SetFile, SplitKeepsEmptyEntriesButAnEmptyTextHasNone) {
  EXPECT_EQ(SplitEntries("a\0\0b"s), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(SplitEntries("a\0"s), (std::vector<std::string>{"a", ""}));
  EXPECT_EQ(SplitEntries("\0"s), (std::vector<std::string>{"", ""}));
  EXPECT_TRUE(SplitEntries("").empty());
}

// The lines are read in order: picture path, background path, shapes, view seconds, next set and
// randomize. The seventh line is never read.
TEST(SetFile, ReadsTheSixLines) {
  const std::vector<std::string> lines = {"Beach, Pictures/x.jpg,City", "Sky,Sea", "3, 7,,x,12", "90",
                                          "Next, Other", "1", "ignored seventh line"};
  const SetFileValues values = ParseSetFileLines(lines);
  EXPECT_EQ(values.picturePath, "Beach\0Pictures/x.jpg\0City"s);
  EXPECT_EQ(values.backgroundPath, "Sky\0Sea"s);
  EXPECT_EQ(values.shapes, (std::vector<int>{3, 7, 12}));
  EXPECT_EQ(values.refusedShapes, (std::vector<std::string>{"x"}));
  // The view line is in seconds and is stored in milliseconds: 90 × 1000 = 90000.
  EXPECT_EQ(values.viewDuration, 90000);
  EXPECT_EQ(values.nextSet, "Next\0Other"s);
  EXPECT_EQ(values.randomize, 1);
}

// Lines past the end of the vector read as empty. A vector of two fills only the first two fields,
// and an empty vector leaves every field empty or zero.
TEST(SetFile, MissingLinesReadEmpty) {
  const std::vector<std::string> lines = {"Beach", "Sky"};
  const SetFileValues values = ParseSetFileLines(lines);
  EXPECT_EQ(values.picturePath, "Beach");
  EXPECT_EQ(values.backgroundPath, "Sky");
  EXPECT_TRUE(values.shapes.empty());
  EXPECT_EQ(values.viewDuration, 0);
  EXPECT_EQ(values.nextSet, "");
  EXPECT_EQ(values.randomize, 0);

  const SetFileValues none = ParseSetFileLines({});
  EXPECT_EQ(none.picturePath, "");
  EXPECT_TRUE(none.shapes.empty());
}

// The duration text goes on the fourth line and the randomize text on the sixth, with every other
// line empty.
TEST(SetFile, NumbersUseTheTextToIntegerRules) {
  struct Case {
    std::string durationLine;
    int viewDuration;
    std::string randomizeLine;
    int randomize;
    bool durationUnreadable = false;  // no number at all: 0 all the same, and the reader says so
  } cases[] = {
      {"$A", 10000, "%11", 3},     // hexadecimal and binary
      {"  12abc", 12000, "x", 0},  // digits up to the first non-digit; no digits is 0
      {"-5", -5000, "+2", 2},
      {"", 0, "", 0, true},
      {"abc", 0, "0", 0, true},
      {"nan", 0, "0", 0, true},
      {"0", 0, "0", 0},
      // A duration whose ms do not fit an int stays at the int's end instead of wrapping around.
      {"3000000", INT_MAX, "0", 0},
      {"-3000000", INT_MIN, "0", 0},
      {"99999999999", INT_MAX, "0", 0},
  };
  for (const Case& c : cases) {
    // Worked number: "3000000" seconds is 3000000 × 1000 = 3e9 ms, which is above INT_MAX
    // (2147483647), so the result stops at INT_MAX.
    const std::vector<std::string> lines = {"", "", "", c.durationLine, "", c.randomizeLine};
    const SetFileValues values = ParseSetFileLines(lines);
    EXPECT_EQ(values.viewDuration, c.viewDuration) << c.durationLine;
    // The flag is set only when the line holds no number at all. "0" gives the same 0 ms as "abc",
    // but it leaves the flag false.
    EXPECT_EQ(values.viewSecondsUnreadable, c.durationUnreadable) << c.durationLine;
    EXPECT_EQ(values.randomize, c.randomize) << c.randomizeLine;
  }
}

// Shapes 1 to 17 are kept, in the order written. "$11" is hexadecimal 17, and "4x" reads as 4 by
// the digit-prefix rule. Zero, "00" and empty or blank entries are dropped without a word. Numbers
// outside the table and entries with no digits are refused, listed as their original text, such as
// "-1" or "2147483647".
TEST(SetFile, ShapesOutsideTheTableAndWordsAreRefusedAndZeroIsDropped) {
  struct Case {
    std::string line;
    std::vector<int> shapes;
    std::vector<std::string> refused;
  } cases[] = {
      {"3, 7,,x,12", {3, 7, 12}, {"x"}},
      {"1,17", {1, 17}, {}},
      {"18, -1,100,5", {5}, {"18", "-1", "100"}},
      {"$11,%1", {17, 1}, {}},
      {"0, 00,abc, 4x,  ", {4}, {"abc"}},
      {"2147483647", {}, {"2147483647"}},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> lines = {"", "", c.line};
    const SetFileValues values = ParseSetFileLines(lines);
    EXPECT_EQ(values.shapes, c.shapes) << c.line;
    EXPECT_EQ(values.refusedShapes, c.refused) << c.line;
  }
}

// A ".." inside a name ("a..b", "..x") or a "./" is allowed. A ".." component reached with either
// slash kind, a leading slash or backslash, and a drive-letter prefix with or without a slash are
// each refused.
TEST(SetFile, ContainedNamesStayInsideTheirFolder) {
  struct Case {
    std::string name;
    bool contained;
  } cases[] = {
      {"Beach", true},
      {"sub/x", true},
      {"Pictures/Beach/1.jpg", true},
      {"a..b", true},
      {"..x", true},
      {"./x", true},
      {"Sun Set", true},
      {"../x", false},
      {"..", false},
      {"a/../../x", false},
      {"a/..", false},
      {"a\\..\\x", false},
      {"/etc/passwd", false},
      {"\\server\\share", false},
      {"C:/x", false},
      {"c:x", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsContainedName(c.name), c.contained) << c.name;
}

}  // namespace
