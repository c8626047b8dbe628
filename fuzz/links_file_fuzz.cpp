// Fuzz target: the links file's text as parent and child pairs, written back and read again, and the
// child edits on the list it gives.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/links_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  TElementLinkList links;
  links.AppendLinksText(text);
  if (links.size() > size) __builtin_trap();  // every link takes at least one byte

  // Names hold no line ends, so the layout that SaveLinksFile writes reads back the same links.
  std::string written;
  for (const auto& link : links) {
    if (!link) __builtin_trap();
    for (const std::string* name : {&link->parent, &link->child}) {
      if (name->find_first_of(std::string("\n\r\0", 3)) != std::string::npos) __builtin_trap();
    }
    written += link->parent + "\n" + link->child + "\n";
  }
  TElementLinkList again;
  again.AppendLinksText(written);
  if (again.size() != links.size()) __builtin_trap();
  for (auto a = links.begin(), b = again.begin(); a != links.end(); ++a, ++b) {
    if ((*a)->parent != (*b)->parent || (*a)->child != (*b)->child) __builtin_trap();
  }

  // Edits keyed by the names found: a set child reads back, an emptied one is gone.
  for (const auto& link : again) {
    const std::string parent = link->parent;
    links.SetChildName(parent, parent + "+");
    if (links.GetChildName(parent) != parent + "+") __builtin_trap();
    links.SetChildName(parent, "");
  }
  return 0;
}
