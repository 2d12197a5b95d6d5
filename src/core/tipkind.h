// The kinds of tip, by name. The tip-choosing copy (copy.h) scores a cherry
// by the distance in forest 2 between the mates of its leaves; a few
// configurations get fixed scores beyond any distance (they depend on the
// leaf count L so that they stay out of that range), and the helpers name
// them, so the searches never compare raw numbers.
#pragma once

// Tip scores. 3: the mates of the cherry's leaves are three edges apart in
// forest 2 (one mate's parent is the other's grandparent); -3: the cherry was
// found in forest 2 with that shape in forest 1.
constexpr int kTipDistanceThree = 3;
constexpr int kTipSecondForest = -3;
inline bool isDistanceThreeTip(int kind) { return kind == kTipDistanceThree || kind == kTipSecondForest; }
// The cherry's mates lie in different components of forest 2.
inline int tipKindApart(int L) { return L + L / 2; }
// Three leaves (a leaf beside a cherry) whose mates lie in different components.
inline int tipKindThreeApart(int L) { return L - 1 + L / 2; }
// Three leaves whose mates sit as a leaf and a cherry one edge apart in forest 2.
inline int tipKindThreeLeaf(int L) { return 2 * L + 2; }
// Two cherries whose mates pair up crosswise below one vertex of forest 2.
inline int tipKindFourLeaf(int L) { return 2 * L + 4; }
