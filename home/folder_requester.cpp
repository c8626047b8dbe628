// The folder requester: FLTK's native one where a window manager runs and GTK is really behind it,
// else one of our own.
#include "home/folder_requester.h"

#include <dlfcn.h>

#include <utility>

// Ours first: FLTK's x.H brings Xlib's macros (None), which would rewrite the platform's names.
#include "platform/files.h"
#include "platform/terminate_request.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Hold_Browser.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Native_File_Chooser.H>
#include <FL/Fl_Return_Button.H>
#include <FL/x.H>
#include <X11/Xatom.h>

namespace {

constexpr int kWidth = 460, kHeight = 320;
constexpr const char* kUp = "../";

bool requesterOpen = false;

std::string WithSlash(const std::string& folder) {
  return folder.empty() || folder.back() != '/' ? folder + "/" : folder;
}

std::string WithoutSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The folder above, from the text alone; a folder whose text ends in a "." or ".." step gets one more
// "../" instead.
std::string ParentOf(const std::string& folder) {
  const std::string bare = WithoutSlash(folder);
  const size_t slash = bare.rfind('/');
  if (slash == std::string::npos) return folder;
  const std::string last = bare.substr(slash + 1);
  if (last == ".." || last == ".") return folder + kUp;
  return bare.substr(0, slash + 1);
}

// Whether a window manager runs: the check window of its desktop hints, named on the root window and
// naming itself. Without one there is no desktop whose requester to prefer, and nobody would give
// that requester the keyboard, while ours takes it.
bool WindowManagerRunning() {
  fl_open_display();
  const Atom check = XInternAtom(fl_display, "_NET_SUPPORTING_WM_CHECK", False);
  const auto named = [check](::Window window) -> ::Window {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    ::Window found = 0;
    if (XGetWindowProperty(fl_display, window, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
      if (type == XA_WINDOW && format == 32 && count == 1) found = *reinterpret_cast<::Window*>(data);
      XFree(data);
    }
    return found;
  };
  const ::Window checkWindow = named(RootWindow(fl_display, fl_screen));
  return checkWindow != 0 && named(checkWindow) == checkWindow;
}

// Fl_Native_File_Chooser shows GTK's requester when it finds GTK's libraries at run time (and FLTK's
// option FNFCUsesGTK allows it), and else, without a word, FLTK 1.3.8's own, whose path field is
// rewritten each time a typed "/" enters a folder, leaving the cursor behind, so that a typed path
// comes out in pieces. The first chooser made looks for GTK and loads it when it has all it needs:
// what is loaded afterwards tells which one runs.
bool GtkBehindNativeChooser() {
  static const bool found = [] {
    { Fl_Native_File_Chooser probe(Fl_Native_File_Chooser::BROWSE_DIRECTORY); }
    for (const char* library : {"libgtk-3.so.0", "libgtk-x11-2.0.so.0"}) {
      void* handle = dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
      if (!handle) continue;
      const bool chooser = dlsym(handle, "gtk_file_chooser_dialog_new") != nullptr;
      dlclose(handle);
      if (chooser) return true;
    }
    return false;
  }();
  return found;
}

// GTK's requester waits in GTK's loop, and FLTK 1.3.8 runs none of its own handlers until it closes,
// so a terminate request would wait for the user. A GLib watch on the request's pipe runs FLTK's
// handlers once; the toolkit's, finding a requester open, ends the program. Once only: a handler that
// left the pipe full would otherwise wake GTK's loop without end.
class TGtkTerminateWatch {
 public:
  explicit TGtkTerminateWatch(int fd) {
    glib_ = dlopen("libglib-2.0.so.0", RTLD_LAZY | RTLD_NOLOAD);
    if (!glib_ || fd < 0) return;
    using AddWatch = unsigned (*)(int fd, unsigned condition, int (*)(int, unsigned, void*), void* data);
    remove_ = reinterpret_cast<RemoveWatch>(dlsym(glib_, "g_source_remove"));
    if (const auto add = reinterpret_cast<AddWatch>(dlsym(glib_, "g_unix_fd_add")); add && remove_)
      id_ = add(fd, kReadable, RunFltkHandlers, this);
  }
  ~TGtkTerminateWatch() {
    if (id_) remove_(id_);
    if (glib_) dlclose(glib_);
  }
  TGtkTerminateWatch(const TGtkTerminateWatch&) = delete;
  TGtkTerminateWatch& operator=(const TGtkTerminateWatch&) = delete;

 private:
  using RemoveWatch = int (*)(unsigned id);
  static constexpr unsigned kReadable = 1;  // G_IO_IN
  static int RunFltkHandlers(int, unsigned, void* watch) {
    static_cast<TGtkTerminateWatch*>(watch)->id_ = 0;
    Fl::check();
    return 0;  // G_SOURCE_REMOVE
  }

  void* glib_ = nullptr;
  RemoveWatch remove_ = nullptr;
  unsigned id_ = 0;
};

std::string RequestDesktopFolder(const std::string& title, const std::string& startFolder) {
  TGtkTerminateWatch watch(platform::TerminateRequestFd());
  Fl_Native_File_Chooser chooser(Fl_Native_File_Chooser::BROWSE_DIRECTORY);
  chooser.title(title.c_str());
  chooser.directory(startFolder.c_str());
  return chooser.show() == 0 && chooser.filename() ? chooser.filename() : "";
}

}  // namespace

std::string RequestFolder(const std::string& title, const std::string& startFolder) {
  requesterOpen = true;
  // Without a window manager GTK is not even looked for.
  const bool desktop = WindowManagerRunning() && GtkBehindNativeChooser();
  const std::string path =
      desktop ? RequestDesktopFolder(title, startFolder) : TFolderRequester(title, startFolder).Run();
  requesterOpen = false;
  return WithoutSlash(path);
}

bool FolderRequesterOpen() { return requesterOpen; }

TFolderRequester::TFolderRequester(const std::string& title, const std::string& startFolder) {
  const std::string current = platform::CurrentFolder();
  base_ = WithSlash(startFolder.empty()       ? current
                    : startFolder[0] == '/' ? startFolder
                                            : WithSlash(current) + startFolder);
  window_ = std::make_unique<Fl_Double_Window>(kWidth, kHeight);
  window_->copy_label(title.c_str());
  // Esc reaches the window's callback as well as the close box.
  window_->callback(OnCancel, this);
  field_ = new Fl_Input(70, 10, kWidth - 80, 25, "Folder:");
  field_->when(FL_WHEN_CHANGED);
  field_->callback(OnField, this);
  list_ = new Fl_Hold_Browser(10, 45, kWidth - 20, kHeight - 90);
  // A click in the list leaves the keyboard in the field, so Return still takes the field's path.
  list_->visible_focus(0);
  // Folder names are shown as they are: no "@" formatting, no tab columns.
  list_->format_char(0);
  list_->column_char(0);
  list_->callback(OnList, this);
  auto* ok = new Fl_Return_Button(kWidth - 210, kHeight - 35, 95, 25, "OK");
  ok->callback(OnOk, this);
  auto* cancel = new Fl_Button(kWidth - 105, kHeight - 35, 95, 25, "Cancel");
  cancel->callback(OnCancel, this);
  window_->end();
  window_->set_modal();
  window_->position((Fl::w() - kWidth) / 2, (Fl::h() - kHeight) / 2);
  field_->value(base_.c_str());
  ListFolder(base_);
}

TFolderRequester::~TFolderRequester() = default;

void TFolderRequester::Show() {
  result_.clear();
  window_->show();
  field_->take_focus();
  field_->position(field_->size(), 0);
}

bool TFolderRequester::Shown() const { return window_->shown(); }

std::string TFolderRequester::Run() {
  Show();
  while (window_->shown()) Fl::wait();
  return result_;
}

std::string TFolderRequester::FieldText() const { return field_->value(); }

std::vector<std::string> TFolderRequester::ListedEntries() const {
  std::vector<std::string> entries;
  for (int line = 1; line <= list_->size(); ++line) entries.emplace_back(list_->text(line));
  return entries;
}

std::string TFolderRequester::FolderOf(const std::string& text) const {
  const size_t slash = text.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : text.substr(0, slash + 1);
  return folder.empty() || folder[0] != '/' ? base_ + folder : folder;
}

void TFolderRequester::ListFolder(const std::string& folder) {
  listed_ = folder;
  list_->clear();
  if (platform::FileType(folder) != platform::FileKind::Folder) return;
  if (folder != "/") list_->add(kUp);
  // Hidden folders stay out of the list, where a home folder has dozens; they can still be typed.
  for (const std::string& name : platform::ListFolder(folder)) {
    if (name[0] != '.' && platform::FileType(folder + name) == platform::FileKind::Folder)
      list_->add((name + "/").c_str());
  }
}

void TFolderRequester::EnterEntry(int line) {
  const std::string entry = list_->text(line);
  const std::string folder = entry == kUp ? ParentOf(listed_) : listed_ + entry;
  field_->value(folder.c_str());
  field_->position(field_->size());
  ListFolder(folder);
}

void TFolderRequester::Close(std::string result) {
  result_ = std::move(result);
  window_->hide();
}

// Typing only ever changes which folder is listed; what was typed stays as it is.
void TFolderRequester::OnField(Fl_Widget*, void* requester) {
  auto* self = static_cast<TFolderRequester*>(requester);
  const std::string folder = self->FolderOf(self->field_->value());
  if (folder != self->listed_) self->ListFolder(folder);
}

// A click puts the entry's path in the field; a double click goes into it.
void TFolderRequester::OnList(Fl_Widget*, void* requester) {
  auto* self = static_cast<TFolderRequester*>(requester);
  const int line = self->list_->value();
  if (line <= 0) return;
  if (Fl::event_clicks() > 0) {
    self->EnterEntry(line);
    return;
  }
  const std::string entry = self->list_->text(line);
  const std::string path = WithoutSlash(entry == kUp ? ParentOf(self->listed_) : self->listed_ + entry);
  self->field_->value(path.c_str());
  self->field_->position(self->field_->size());
}

void TFolderRequester::OnOk(Fl_Widget*, void* requester) {
  auto* self = static_cast<TFolderRequester*>(requester);
  const std::string text = self->field_->value();
  if (text.empty()) {
    self->Close("");
    return;
  }
  self->Close(WithoutSlash(text[0] == '/' ? text : self->base_ + text));
}

void TFolderRequester::OnCancel(Fl_Widget*, void* requester) { static_cast<TFolderRequester*>(requester)->Close(""); }
