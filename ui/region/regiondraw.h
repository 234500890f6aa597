#pragma once
// The draw list inside the region tree: the regions of the frame, in the order they joined.

struct region;

/// Adds reg with its draw function; fatal when the list is full or reg is in it already.
void regDrawListAdd(region* reg);
/// The entries in the list now.
int regDrawListCount();
