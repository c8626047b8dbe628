// The Home's folder requester: the desktop's own where FLTK can use one, else a small one of FLTK
// widgets whose path field keeps what is typed into it. Only qvhome (through the FLTK adapter) links it.
#pragma once

#include <memory>
#include <string>
#include <vector>

class Fl_Double_Window;
class Fl_Hold_Browser;
class Fl_Input;
class Fl_Widget;

// Asks for a folder under the title, starting in startFolder: the folder's path without a trailing
// "/" ("/" itself stays), or "" when the requester was cancelled. A path typed is given as typed; a
// relative one is taken from the start folder. Whether the folder exists is for the caller to check.
std::string RequestFolder(const std::string& title, const std::string& startFolder);
// Whether a requester is open. The desktop's requester runs a loop of its own, not an FLTK modal
// window, so a terminate request asks this before it waits for the requester to close.
bool FolderRequesterOpen();

// The requester of FLTK widgets: a path field, the subfolders of the folder the field names, OK and
// Cancel. Return takes the field's path, Esc or the close box cancels, a double click on a subfolder
// (or "..") goes into it. The field is never rewritten while the user types; the list follows it.
class TFolderRequester {
 public:
  TFolderRequester(const std::string& title, const std::string& startFolder);
  ~TFolderRequester();
  TFolderRequester(const TFolderRequester&) = delete;
  TFolderRequester& operator=(const TFolderRequester&) = delete;

  // Shows it modal, with the keyboard in the path field and the start folder selected there, so
  // that typing or pasting a path replaces it.
  void Show();
  bool Shown() const;
  // Show, then wait until it is answered: Result().
  std::string Run();
  // The answer once it is closed: the path, "" when cancelled or while it is open.
  const std::string& Result() const { return result_; }

  std::string FieldText() const;
  // The folder whose subfolders are listed, with a trailing "/", and the list's entries ("../" first
  // below the root, then each subfolder's name with a "/").
  const std::string& ListedFolder() const { return listed_; }
  std::vector<std::string> ListedEntries() const;
  Fl_Double_Window& Window() { return *window_; }
  Fl_Hold_Browser& List() { return *list_; }

 private:
  static void OnField(Fl_Widget*, void* requester);
  static void OnList(Fl_Widget*, void* requester);
  static void OnOk(Fl_Widget*, void* requester);
  static void OnCancel(Fl_Widget*, void* requester);
  // The folder the text names (its part up to the last "/"), absolute.
  std::string FolderOf(const std::string& text) const;
  void ListFolder(const std::string& folder);
  void EnterEntry(int line);
  void Close(std::string result);

  std::string base_;    // where relative paths start: the start folder, with a trailing "/"
  std::string listed_;  // with a trailing "/"
  std::string result_;
  std::unique_ptr<Fl_Double_Window> window_;  // owns every other widget
  Fl_Input* field_ = nullptr;
  Fl_Hold_Browser* list_ = nullptr;
};
