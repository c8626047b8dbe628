// The display set: one batch of pictures and backgrounds with its shape queue, timer and follow-ups,
// read from a set file or built in memory, and carried through loading, showing, touches, take-down
// and expiry.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/element.h"
#include "core/int_object.h"

class TElementPool;

// Sets live in SetList or RootSet (shared_ptr); make them with New so that a set can make itself the
// root or the current set.
class TImageSet : public std::enable_shared_from_this<TImageSet> {
 public:
  std::string name;
  std::string picturePath;     // entries separated by NUL: picture files or pool names
  std::string backgroundPath;  // background pool names separated by NUL
  int viewDuration = 0;        // ms per shape; 0: a shape lasts until its camera path ends
  int timeLeft = 0;            // ms left of the current shape
  std::string nextSet;         // follow-up set names separated by NUL
  int randomize = 0;
  // 1: built in memory from full paths of pictures the user chose, which may lie anywhere; a set read
  // from a file may only name files and folders inside the program's folder.
  int fullPaths = 0;
  // 1: a showing that comes up with nothing to show is over at once and hands over to the follow-up,
  // saying so (the Home's generated sets, where it means pictures that failed). 0: such a set runs its
  // timer, shapes and camera path like any other (a Kiosk set, which may be made that way).
  int moveOnWhenEmpty = 0;
  int64_t vramsize = 0;  // bytes the shown cards are counted to need
  int imagesLoaded = 0;
  float displayRadius = 0.0f;
  TList<TElement> pictures;     // held back: over the budget, or linked below another picture
  TList<TElement> bgpictures;   // backgrounds held back
  TList<TElement> sprites;      // the pictures on show, in display order
  TList<TElement> backgrounds;  // the backgrounds on show
  // The cards made from the set's own picture files, wherever they stand in the lists above: no pool
  // frees them, so the set does when it lets them go.
  TList<TElement> ownPictures;
  int activeShape = 0;          // 1 .. 17, or 100 while the set takes its pictures away
  TList<intobject> shapesQue;   // the set's shapes in file order
  TList<intobject> stepShapes;  // the shapes still to come in this showing
  int expired = 0;

  static std::shared_ptr<TImageSet> New();

  // Reads a set file; a root set also loads, trims and reserves its cards. Returns 0, also when the
  // file cannot be opened (the set then keeps its values and is entered nowhere).
  int Init(const std::string& file, int root);

  int HideContents();
  int DeactivateSet();
  // Gives up backgrounds and pictures from the ends of their lists until the set fits cap bytes.
  int TrimToVram(int64_t cap);
  int UnloadPools();
  int UsingPool(const TElementPool& pool) const;
  int IncludesPool(const std::string& poolName, int background) const;
  int LoadPools(int lockFlag);
  int SetPoolLocks(int value);
  int PrepPictures();
  int LoadSet();
  int AdvanceShape(int reposition);
  int ForceShape(int shape);
  // One frame of the set; returns the number of active (touched) pictures.
  int AdvanceTime(float delta, int mayMoveOn);
  int Deconstruct();
  // 1 when a picture of the set was hit at the screen point, else 0.
  int HandleInputHit(int x, int y);
  int DeactivateAllElements();
  int RepositionAllElements();
  int RepositionElement(TElement& element, int index);
  // Marks the showing over; once the front end allows it and the root set's backgrounds and the sparks
  // have settled, hands over to a follow-up, unless this set came up empty and every set it leads to
  // did too (then it stays, said once in the log).
  int ExpireSet(int mayMoveOn);
  // Loads a follow-up set; with none reachable here or from the root set, stays on the current set.
  int SwitchToNextSet();
  int Free(int freeElements);

  // The follow-up set drawn from nextSet, or null when the draw is empty or names no known set.
  TImageSet* PickNextSet() const;
  bool IsRoot() const;
};
