// The FLTK 1.3 adapter of the settings window.
#include "home/fltk_toolkit.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>

// Ours first here: FLTK's x.H brings Xlib's macros (None), which would rewrite the platform's names.
#include "core/log.h"
#include "home/folder_requester.h"
#include "platform/terminate_request.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Window.H>
#include <FL/fl_ask.H>
#include <FL/x.H>

namespace {

constexpr int kMenuBarHeight = 25;
constexpr int kCaptionFontSize = 14;
// FLTK leaves a notice's title bar empty.
constexpr const char* kNoticeTitle = "QV Home Notice";
constexpr std::chrono::milliseconds kFocusPatience{2000};

TFltkToolkit* activeToolkit = nullptr;

// FLTK draws "@" in labels, tool tips and notices as the start of a symbol; "@@" is a plain "@".
std::string PlainText(const std::string& text) {
  std::string out;
  for (const char c : text) {
    out += c;
    if (c == '@') out += '@';
  }
  return out;
}

// A menu item's label as FLTK's add() reads it: "/" would start a sub-menu and "\" escapes, "&"
// marks a shortcut letter, and a leading "_" would draw a divider.
std::string MenuItemText(const std::string& text) {
  std::string out;
  for (const char c : PlainText(text)) {
    if (c == '/' || c == '\\' || (c == '_' && out.empty())) out += '\\';
    if (c == '&') out += '&';
    out += c;
  }
  return out;
}

void OnGadget(Fl_Widget*, long gadget) {
  if (activeToolkit) activeToolkit->Queue({kEventGadgetAction, static_cast<int>(gadget), 0});
}

void OnMenu(Fl_Widget*, void* tag) {
  if (activeToolkit) activeToolkit->Queue({kEventMenuAction, 0, static_cast<int>(reinterpret_cast<intptr_t>(tag))});
}

void OnWindow(Fl_Widget*, void*) {
  // FLTK hands Esc to a window's callback as well; only the close box closes this window.
  if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
  if (activeToolkit) activeToolkit->Queue({kEventWindowClose, static_cast<int>(Gadget::Window), 0});
}

// Gives the shown window the keyboard. Without a window manager nobody else does: the show's window
// took the focus and, once it is gone, the server leaves it with no window at all, so Return and the
// requester's typing would go nowhere. With one, this is what it does for a window coming up anyway.
// Only a viewable window may have the focus, and a window manager maps it when it likes: a window
// that is not viewable within a moment is left to it.
void TakeKeyboardFocus(Fl_Window& window) {
  const auto deadline = std::chrono::steady_clock::now() + kFocusPatience;
  for (;;) {
    const Window id = fl_xid(&window);
    XWindowAttributes attributes{};
    if (id && XGetWindowAttributes(fl_display, id, &attributes) && attributes.map_state == IsViewable) {
      XSetInputFocus(fl_display, id, RevertToPointerRoot, CurrentTime);
      XFlush(fl_display);
      return;
    }
    if (std::chrono::steady_clock::now() >= deadline) return;
    Fl::wait(0.05);
  }
}

void OnTerminateRequest(int, void*) {
  platform::DrainTerminateRequestFd();
  // A requester or notice runs a loop of its own that would hold the request until it is closed.
  if (Fl::modal() || FolderRequesterOpen()) std::exit(0);
  if (activeToolkit) activeToolkit->Queue({kEventAppTerminate, 0, 0});
}

}  // namespace

TFltkToolkit::TFltkToolkit() {
  activeToolkit = this;
  const TGadgetLayout& frame = kSettingsGadgets[static_cast<size_t>(Gadget::Window)];
  const int height = frame.height + kMenuBarHeight;
  window_ = std::make_unique<Fl_Window>(frame.width, height);
  window_->copy_label(frame.text);
  window_->callback(OnWindow);
  widgets_[static_cast<size_t>(Gadget::Window)] = window_.get();

  auto* menuBar = new Fl_Menu_Bar(0, 0, frame.width, kMenuBarHeight);
  std::string menuPath;
  for (const TMenuEntry& entry : kSettingsMenu) {
    if (entry.level == 0) {
      menuPath = std::string(entry.text) + "/";
      continue;
    }
    const int shortcut = entry.hotKey ? (entry.modifiers == kMenuCommandModifier ? FL_CTRL : 0) +
                                            std::tolower(static_cast<unsigned char>(entry.hotKey))
                                      : 0;
    const int flags = (entry.enabled ? 0 : FL_MENU_INACTIVE) | (entry.separatorAfter ? FL_MENU_DIVIDER : 0);
    menuBar->add((menuPath + entry.text).c_str(), shortcut, OnMenu, reinterpret_cast<void*>(intptr_t{entry.tag}),
                 flags);
  }

  for (const TGadgetLayout& layout : kSettingsGadgets) {
    if (layout.kind == GadgetKind::Window) continue;
    const int y = layout.y + kMenuBarHeight;
    Fl_Widget* widget = nullptr;
    switch (layout.kind) {
      case GadgetKind::Label: {
        auto* box = new Fl_Box(layout.x, y, layout.width, layout.height);
        box->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
        widget = box;
        break;
      }
      case GadgetKind::Button:
        widget = layout.style == 4 ? new Fl_Return_Button(layout.x, y, layout.width, layout.height)
                                 : new Fl_Button(layout.x, y, layout.width, layout.height);
        widget->callback(OnGadget, static_cast<long>(layout.gadget));
        break;
      case GadgetKind::ComboBox:
        widget = new Fl_Choice(layout.x, y, layout.width, layout.height);
        widget->callback(OnGadget, static_cast<long>(layout.gadget));
        break;
      case GadgetKind::Window:
        break;
    }
    widgets_[static_cast<size_t>(layout.gadget)] = widget;
    if (layout.kind == GadgetKind::ComboBox) {
      if (*layout.text) {
        AddGadgetItem(layout.gadget, layout.text);
        SelectGadgetItem(layout.gadget, 0);
      }
    } else {
      SetGadgetText(layout.gadget, layout.text);
    }
    if (layout.captionFont) {
      widget->labelfont(FL_HELVETICA_BOLD);
      widget->labelsize(kCaptionFontSize);
    }
    if (!layout.enabled) widget->deactivate();
  }
  window_->end();
  window_->size_range(frame.width, height, frame.width, height);
  window_->position((Fl::w() - frame.width) / 2, (Fl::h() - height) / 2);
  if (platform::TerminateRequestFd() >= 0) Fl::add_fd(platform::TerminateRequestFd(), FL_READ, OnTerminateRequest);
  window_->show();
  TakeKeyboardFocus(*window_);
}

TFltkToolkit::~TFltkToolkit() {
  if (platform::TerminateRequestFd() >= 0) Fl::remove_fd(platform::TerminateRequestFd());
  window_.reset();
  if (activeToolkit == this) activeToolkit = nullptr;
}

Fl_Widget* TFltkToolkit::Widget(Gadget gadget) const { return widgets_[static_cast<size_t>(gadget)]; }

Fl_Choice* TFltkToolkit::Choice(Gadget gadget) const {
  const TGadgetLayout& layout = kSettingsGadgets[static_cast<size_t>(gadget)];
  return layout.kind == GadgetKind::ComboBox ? static_cast<Fl_Choice*>(Widget(gadget)) : nullptr;
}

void TFltkToolkit::SetGadgetText(Gadget gadget, const std::string& text) {
  Fl_Widget* widget = Widget(gadget);
  if (!widget || Choice(gadget)) return;
  // The window's title is not drawn by FLTK and keeps its "@" as it is.
  widget->copy_label(gadget == Gadget::Window ? text.c_str() : PlainText(text).c_str());
  if (gadget != Gadget::Window) widget->redraw();
}

std::string TFltkToolkit::GadgetText(Gadget gadget) {
  if (Fl_Choice* choice = Choice(gadget)) {
    const std::vector<std::string>& items = items_[static_cast<size_t>(gadget)];
    const int selected = choice->value();
    return selected >= 0 && static_cast<size_t>(selected) < items.size() ? items[static_cast<size_t>(selected)] : "";
  }
  Fl_Widget* widget = Widget(gadget);
  return widget && widget->label() ? widget->label() : "";
}

void TFltkToolkit::SetGadgetToolTip(Gadget gadget, const std::string& text) {
  if (Fl_Widget* widget = Widget(gadget)) widget->copy_tooltip(PlainText(text).c_str());
}

void TFltkToolkit::EnableGadget(Gadget gadget) {
  if (Fl_Widget* widget = Widget(gadget)) widget->activate();
}

void TFltkToolkit::DisableGadget(Gadget gadget) {
  if (Fl_Widget* widget = Widget(gadget)) widget->deactivate();
}

bool TFltkToolkit::GadgetDisabled(Gadget gadget) {
  Fl_Widget* widget = Widget(gadget);
  return widget && !widget->active();
}

void TFltkToolkit::ShowGadget(Gadget gadget) {
  Fl_Widget* widget = Widget(gadget);
  if (!widget) return;
  widget->show();
  if (gadget == Gadget::Window) TakeKeyboardFocus(*window_);
}

void TFltkToolkit::HideGadget(Gadget gadget) {
  Fl_Widget* widget = Widget(gadget);
  if (!widget) return;
  widget->hide();
  // Without a flush the server keeps the window mapped until the next wait, after the show.
  Fl::flush();
}

void TFltkToolkit::ClearGadgetItems(Gadget gadget) {
  if (Fl_Choice* choice = Choice(gadget)) {
    choice->clear();
    choice->redraw();
    items_[static_cast<size_t>(gadget)].clear();
  }
}

void TFltkToolkit::AddGadgetItem(Gadget gadget, const std::string& text) {
  if (Fl_Choice* choice = Choice(gadget)) {
    choice->add(MenuItemText(text).c_str(), 0, nullptr, nullptr, 0);
    items_[static_cast<size_t>(gadget)].push_back(text);
  }
}

void TFltkToolkit::SelectGadgetItem(Gadget gadget, int index) {
  Fl_Choice* choice = Choice(gadget);
  if (choice && index >= 0 && index < CountGadgetItems(gadget)) choice->value(index);
}

int TFltkToolkit::SelectedGadgetItem(Gadget gadget) {
  Fl_Choice* choice = Choice(gadget);
  return choice ? choice->value() : -1;
}

// Counted from our own items: FLTK's size() counts the menu's terminator too.
int TFltkToolkit::CountGadgetItems(Gadget gadget) {
  return Choice(gadget) ? static_cast<int>(items_[static_cast<size_t>(gadget)].size()) : 0;
}

std::string TFltkToolkit::RequestDir(const std::string& prompt, const std::string& startFolder) {
  const std::string path = RequestFolder(prompt, startFolder);
  // The requester had the keyboard; without a window manager nobody hands it back.
  if (window_->shown()) TakeKeyboardFocus(*window_);
  return path;
}

void TFltkToolkit::Notify(const std::string& text) {
  // The log tells afterwards what the user was told.
  WriteLogLine("Notice: " + text);
  fl_message_title(kNoticeTitle);
  fl_message("%s", PlainText(text).c_str());
}

TGuiEvent TFltkToolkit::WaitEvent() {
  while (queue_.empty()) {
    // Fl::wait() gives 0 once no window is shown: there will be no more events.
    if (!Fl::wait()) return {};
  }
  const TGuiEvent event = queue_.front();
  queue_.pop_front();
  return event;
}

void TFltkToolkit::DiscardGadgetEvents() {
  std::erase_if(queue_, [](const TGuiEvent& event) { return event.id != kEventAppTerminate; });
}

void TFltkToolkit::Queue(const TGuiEvent& event) { queue_.push_back(event); }
