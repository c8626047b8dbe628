// The settings window drawn with FLTK 1.3: the gadgets and menu of the window's tables as FLTK
// widgets, their callbacks queued as events, and the folder requester and notices. Only qvhome links it.
#pragma once

#include <array>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "home/settings_window.h"

class Fl_Widget;
class Fl_Window;
class Fl_Choice;

class TFltkToolkit : public TGuiToolkit {
 public:
  // Builds the window, centred on the screen and of fixed size, and shows it. One at a time.
  TFltkToolkit();
  ~TFltkToolkit() override;
  TFltkToolkit(const TFltkToolkit&) = delete;
  TFltkToolkit& operator=(const TFltkToolkit&) = delete;

  void SetGadgetText(Gadget gadget, const std::string& text) override;
  std::string GadgetText(Gadget gadget) override;
  void SetGadgetToolTip(Gadget gadget, const std::string& text) override;
  void EnableGadget(Gadget gadget) override;
  void DisableGadget(Gadget gadget) override;
  bool GadgetDisabled(Gadget gadget) override;
  void ShowGadget(Gadget gadget) override;
  void HideGadget(Gadget gadget) override;
  void ClearGadgetItems(Gadget gadget) override;
  void AddGadgetItem(Gadget gadget, const std::string& text) override;
  void SelectGadgetItem(Gadget gadget, int index) override;
  int SelectedGadgetItem(Gadget gadget) override;
  int CountGadgetItems(Gadget gadget) override;
  std::string RequestDir(const std::string& prompt, const std::string& startFolder) override;
  void Notify(const std::string& text) override;
  TGuiEvent WaitEvent() override;
  void DiscardGadgetEvents() override;

  // Called by the widgets' callbacks.
  void Queue(const TGuiEvent& event);

 private:
  Fl_Widget* Widget(Gadget gadget) const;
  Fl_Choice* Choice(Gadget gadget) const;

  std::unique_ptr<Fl_Window> window_;  // owns every other widget
  std::array<Fl_Widget*, kGadgetCount> widgets_{};
  // The lists' items as given: FLTK keeps them only in its escaped form.
  std::array<std::vector<std::string>, kGadgetCount> items_;
  std::deque<TGuiEvent> queue_;
};
