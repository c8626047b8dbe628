// Tests of the links file: pairing lines into links, reading and writing files, and the child edits.
#include "core/links_file.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "support/temp_folder.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Flattens a list into (parent, child) pairs so whole lists can be compared with EXPECT_EQ and
// printed when they differ.
Pairs PairsOf(const TElementLinkList& links) {
  Pairs pairs;
  for (const auto& link : links) pairs.emplace_back(link->parent, link->child);
  return pairs;
}

// Parses into a fresh list, so each case sees only the links from its own text.
Pairs Parse(const std::string& text) {
  TElementLinkList links;
  links.AppendLinksText(text);
  return PairsOf(links);
}

TEST(LinksText, PairsLinesAsParentThenChild) {
  // CR LF and a NUL byte both end a line like LF does, and spaces and letter case stay in the
  // names. The NUL case needs the explicit length 12, because a plain literal would stop at the
  // NUL. A lone "\n" still makes one link whose parent and child are both empty.
  const struct {
    std::string text;
    Pairs links;
  } cases[] = {
      {"", {}},
      {"beach1.jpg\nbeach2.jpg\n", {{"beach1.jpg", "beach2.jpg"}}},
      {"a.jpg\nb.jpg", {{"a.jpg", "b.jpg"}}},
      // An odd last line is a parent without a child.
      {"a.jpg\nb.jpg\nc.jpg\n", {{"a.jpg", "b.jpg"}, {"c.jpg", ""}}},
      {"a.jpg\r\nb.jpg\r\n", {{"a.jpg", "b.jpg"}}},
      {std::string("a.jpg\0b.jpg\n", 12), {{"a.jpg", "b.jpg"}}},
      {"\n", {{"", ""}}},
      {"a b.JPG\n  c.png  \n", {{"a b.JPG", "  c.png  "}}},
      {"a\nb\nc\nd\n", {{"a", "b"}, {"c", "d"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(Parse(c.text), c.links) << "text: " << c.text;
}

// A missing path and a folder path both return 0 and leave the existing link alone. A real load
// appends after it, and a last line without CR LF still counts.
TEST(LinksFile, LoadAppendsAndAMissingFileAddsNothing) {
  testsupport::TempFolder folder;
  TElementLinkList links;
  links.push_back(TElementLink::NewLink("old.jpg", "kept.jpg"));
  EXPECT_EQ(links.LoadLinksFile(folder.Path("missing.qvl")), 0);
  EXPECT_EQ(links.LoadLinksFile(folder.Path()), 0);  // a folder is not a links file
  EXPECT_EQ(links.size(), 1u);

  links.LoadLinksFile(folder.Write("links.qvl", "a.jpg\r\nb.jpg\r\nc.jpg"));
  EXPECT_EQ(PairsOf(links), (Pairs{{"old.jpg", "kept.jpg"}, {"a.jpg", "b.jpg"}, {"c.jpg", ""}}));
}

// The child-less link is written as an empty CR LF line, so the file always holds whole pairs.
// SaveLinksFile returns 0 here both when it writes the file and when the folder does not exist.
TEST(LinksFile, SaveWritesPairsOfCrLfLinesThatLoadBackTheSame) {
  testsupport::TempFolder folder;
  TElementLinkList links;
  links.push_back(TElementLink::NewLink("a.jpg", "b.jpg"));
  links.push_back(TElementLink::NewLink("c.jpg", ""));
  const std::string path = folder.Path("links.qvl");
  EXPECT_EQ(links.SaveLinksFile(path), 0);

  TElementLinkList loaded;
  loaded.LoadLinksFile(path);
  EXPECT_EQ(PairsOf(loaded), PairsOf(links));

  std::vector<uint8_t> bytes;
  ASSERT_TRUE(platform::ReadFileBytes(path, bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "a.jpg\r\nb.jpg\r\nc.jpg\r\n\r\n");

  EXPECT_EQ(links.SaveLinksFile(folder.Path("no such folder/links.qvl")), 0);
}

// The text yields (a,b), (c,d), (a,e). SetChildName edits only the first link of a parent, and an
// empty child removes that link, which leaves (a,e) as a's first link. An unknown parent with a
// child is appended at the end.
TEST(LinksList, ChildNamesAreReadReplacedRemovedAndAdded) {
  TElementLinkList links;
  links.AppendLinksText("a\nb\nc\nd\na\ne\n");
  EXPECT_EQ(links.GetChildName("a"), "b");  // the first link of a parent wins
  EXPECT_EQ(links.GetChildName("c"), "d");
  EXPECT_EQ(links.GetChildName("b"), "");

  links.SetChildName("a", "x");
  EXPECT_EQ(PairsOf(links), (Pairs{{"a", "x"}, {"c", "d"}, {"a", "e"}}));
  links.SetChildName("a", "");
  EXPECT_EQ(PairsOf(links), (Pairs{{"c", "d"}, {"a", "e"}}));
  links.SetChildName("f", "g");
  links.SetChildName("h", "");  // nothing to remove, nothing to add
  EXPECT_EQ(PairsOf(links), (Pairs{{"c", "d"}, {"a", "e"}, {"f", "g"}}));
}

}  // namespace
