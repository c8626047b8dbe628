// The keys both programs give the set on show: N for its next shape, Shift+N for another set, and
// the shape keys 1 to 9, 0, Q, W, E, R, T, Y and U for shapes 1 to 17.
#pragma once

// One pass's set keys: N advances the shape (with either Shift held, the set hands over to a follow-up),
// and the first shape key hit, in the order above, forces its shape; later shape keys are not looked
// at in this pass. Keys hit without a set on show are taken and do nothing. Returns 0.
int HandleSetKeys();
