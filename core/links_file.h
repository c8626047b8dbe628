// The links file ("links.qvl" in a pool folder): pairs of lines naming a parent picture and its
// child, read into and written from a list of links.
#pragma once

#include <list>
#include <memory>
#include <string>
#include <string_view>

class TElementLink {
 public:
  std::string parent;
  std::string child;

  static std::shared_ptr<TElementLink> NewLink(const std::string& parent, const std::string& child);
};

// A list of links that keeps every list method.
class TElementLinkList : public std::list<std::shared_ptr<TElementLink>> {
 public:
  // Appends the file's links. Returns 0, also when the file cannot be opened.
  int LoadLinksFile(const std::string& path);
  // Writes the list, parent then child line per link, creating or replacing the file. Returns 0,
  // also when the file cannot be created.
  int SaveLinksFile(const std::string& path) const;
  // The child of the first link with this parent, or "".
  std::string GetChildName(const std::string& parent) const;
  // Replaces the child of the first link with this parent, removes that link when child is "", or
  // appends a new link when there is none and child is not "". Returns 0.
  int SetChildName(const std::string& parent, const std::string& child);

  // Appends the links held by the text of a links file; touches no file, so it can take any bytes.
  // Lines follow the text-file rules: LF ends a line, CR is dropped, NUL ends a line. Lines pair up
  // as parent and child until the text ends; an odd last line gives a link with an empty child.
  void AppendLinksText(std::string_view text);
};

int InitLinksFile();
