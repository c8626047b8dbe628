// Reading, writing and editing the parent and child pairs of a links file.
#include "core/links_file.h"

#include <cstdint>
#include <vector>

#include "platform/files.h"

namespace {

// One line from position on, by the same rules as platform::TextReader; past the end it gives "".
std::string NextLine(std::string_view text, size_t& position) {
  std::string line;
  while (position < text.size()) {
    const char byte = text[position++];
    // NUL ends a line just as LF does, and a CR anywhere is dropped, so "a\r\nb" reads as "a" then
    // "b"; position always moves past the byte that ended the line.
    if (byte == '\n' || byte == '\0') break;
    if (byte == '\r') continue;
    line.push_back(byte);
  }
  return line;
}

}  // namespace

std::shared_ptr<TElementLink> TElementLink::NewLink(const std::string& parent, const std::string& child) {
  auto link = std::make_shared<TElementLink>();
  link->parent = parent;
  link->child = child;
  return link;
}

void TElementLinkList::AppendLinksText(std::string_view text) {
  size_t position = 0;
  // The loop stops once position reaches the end, so a trailing LF makes no extra link: "p\nc\n"
  // gives the single link (p, c).
  while (position < text.size()) {
    std::string parent = NextLine(text, position);
    std::string child = NextLine(text, position);
    push_back(TElementLink::NewLink(parent, child));
  }
}

int TElementLinkList::LoadLinksFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  // A failed read leaves the list exactly as it was.
  if (!platform::ReadFileBytes(path, bytes)) return 0;
  AppendLinksText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  return 0;
}

int TElementLinkList::SaveLinksFile(const std::string& path) const {
  std::unique_ptr<platform::TextWriter> writer = platform::TextWriter::Create(path);
  if (!writer) return 0;
  for (const auto& link : *this) {
    writer->WriteLine(link->parent);
    writer->WriteLine(link->child);
  }
  return 0;
}

std::string TElementLinkList::GetChildName(const std::string& parent) const {
  for (const auto& link : *this) {
    if (link->parent == parent) return link->child;
  }
  return "";
}

int TElementLinkList::SetChildName(const std::string& parent, const std::string& child) {
  for (auto it = begin(); it != end(); ++it) {
    if ((*it)->parent != parent) continue;
    if (child.empty()) {
      // Erasing invalidates it, which is why the method returns at once below; only the first link
      // with this parent is ever changed or removed.
      erase(it);
    } else {
      (*it)->child = child;
    }
    return 0;
  }
  // An empty child with no matching link changes nothing.
  if (!child.empty()) push_back(TElementLink::NewLink(parent, child));
  return 0;
}

int InitLinksFile() { return 0; }
