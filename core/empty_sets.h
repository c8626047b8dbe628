// Sets that come up with nothing to show: the record of those loaded since the last set that showed
// something, and the hold built on it. A set that came up empty and leads only to sets that came up
// empty too stays on screen instead of handing over, so a ring of empty sets neither switches every
// frame nor floods the log, while an empty set that leads to a set with pictures still moves on.
#pragma once

#include <memory>

class TImageSet;

// Notes how a set came up at the end of its load: one that shows something clears the record, one
// that shows nothing joins it. A hold is over once any set loads.
void NoteSetCameUp(const std::shared_ptr<TImageSet>& set, bool showsSomething);
// Whether the set came up with nothing to show since the last set that showed something.
bool CameUpEmpty(const TImageSet& set);
// Asked when the set is about to hand over to a follow-up: true when it is to stay instead, because
// it came up empty and so did every set that its follow-ups lead to (through the root set's follow-ups
// where its own name none that was read). The first hold in a run of empty sets is logged once. The
// answer is kept until the next load, so asking every frame costs nothing. A set with nowhere to go
// at all is not held here: the switch itself says so.
bool HoldsOnEmptySets(const TImageSet& set);
// True while the show holds on the current set that way: nothing it can reach has anything to show.
bool HeldOnEmptySets();
// Forgets the record, the hold and that it was logged: all sets were freed.
void ForgetEmptySets();
