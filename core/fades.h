// The background cross-fade: a set's backgrounds shown one at a time, each fading in, held for five
// seconds once fully shown, and fading out while the next one fades in.
#pragma once

#include "core/element.h"
#include "engine/engine_state.h"

// The backgrounds being faded or shown, in the order they were queued; at most two are queued at once.
// Holds the elements by shared_ptr; the set or pool that made them owns their cards.
extern TList<TElement> FadeList;

// Runs the picture element's initialiser, once. Returns 0.
int InitFades();

// Queues the list's first background, showing its card, and moves it to the end of the list, so that
// each call takes the next one. Does nothing with an empty list or when two backgrounds are queued
// already. Returns 0.
int QueueBackground(TList<TElement>& list);
// Advances the fades by delta (units of 60 ms). 1 when a fully shown background has finished its hold
// and begun to fade out, so the caller should queue the next; else 0. At most one background starts
// fading out, or leaves the queue once faded out, per call.
int UpdateFades(float delta);
// Every queued background fades out (out non-zero) or in. Returns 0.
int SetFadeDirection(int out);
// 1 when every queued background is fully shown (also when none is queued).
int AllFadesShown();
// 1 when every queued background belongs to the list (also when none is queued).
int FadesAllFrom(const TList<TElement>& list);
// Takes the list's backgrounds out of the queue at once, made invisible. Returns 0.
int DropFades(const TList<TElement>& list);
// Empties the queue without touching the elements: for closing the graphics, when the backgrounds'
// cards go with the world. Returns 0.
int ClearFades();
