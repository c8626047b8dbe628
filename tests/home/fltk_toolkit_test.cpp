// The settings window as FLTK draws it, on an X server of the test's own without a window manager:
// its labels' texts fit where they are drawn, and the window has the keyboard whenever it is shown.
#include "home/fltk_toolkit.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include "support/program_runs.h"

namespace {

class FltkToolkit : public testsupport::OnPrivateDisplay<800, 600> {
 protected:
  // The widget whose label is text, in the window on screen.
  static Fl_Widget* Labelled(const std::string& text) {
    Fl_Window* window = Fl::first_window();
    if (!window) return nullptr;
    for (int i = 0; i < window->children(); ++i) {
      Fl_Widget* child = window->child(i);
      if (child->label() && text == child->label()) return child;
    }
    return nullptr;
  }

  static ::Window Focus() {
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(fl_display, &focus, &revert);
    return focus;
  }
};

TEST_F(FltkToolkit, EachLabelsLongestTextFitsInsideItsBoxAndTheBoxesInsideTheWindowApart) {
  TFltkToolkit toolkit;
  Fl_Window* window = Fl::first_window();
  ASSERT_NE(window, nullptr);
  const struct {
    Gadget gadget;
    const char* text;
  } cases[] = {
      {Gadget::FolderCaption, "Picture Folder:"},
      {Gadget::ShapeCaption, "Display Shape:"},
      {Gadget::DurationCaption, "Batch Duration:"},
      // A folder of 20,000 pictures in the smallest batches the Home offers gives a few hundred.
      {Gadget::BatchCount, "200 batches"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    toolkit.SetGadgetText(c.gadget, c.text);
    Fl_Widget* label = Labelled(c.text);
    ASSERT_NE(label, nullptr);
    int width = 0, height = 0;
    label->measure_label(width, height);
    // A label drawn inside its box, at one side, keeps 3 pixels from either edge.
    EXPECT_LE(width, label->w() - 6);
    EXPECT_LE(height, label->h());
    EXPECT_GE(label->x(), 0);
    EXPECT_LE(label->x() + label->w(), window->w());
  }
  // No gadget covers another, so nothing hides a label.
  for (int i = 0; i < window->children(); ++i) {
    for (int j = i + 1; j < window->children(); ++j) {
      const Fl_Widget* a = window->child(i);
      const Fl_Widget* b = window->child(j);
      const bool apart = a->x() + a->w() <= b->x() || b->x() + b->w() <= a->x() || a->y() + a->h() <= b->y() ||
                         b->y() + b->h() <= a->y();
      EXPECT_TRUE(apart) << "gadgets " << i << " and " << j << " overlap";
    }
  }
}

TEST_F(FltkToolkit, TheWindowHasTheKeyboardWhenItIsShownAndWhenItComesBack) {
  TFltkToolkit toolkit;
  Fl_Window* window = Fl::first_window();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(Focus(), fl_xid(window));

  toolkit.HideGadget(Gadget::Window);
  // What a show's window leaves behind when it goes: the focus on no window at all.
  XSetInputFocus(fl_display, None, RevertToNone, CurrentTime);
  XSync(fl_display, False);
  ASSERT_EQ(Focus(), static_cast<::Window>(None));
  toolkit.ShowGadget(Gadget::Window);
  ASSERT_NE(fl_xid(window), 0u);
  EXPECT_EQ(Focus(), fl_xid(window));
}

}  // namespace
