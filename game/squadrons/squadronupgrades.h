#pragma once
// A squadron's research upgrades: those of its first ship. Main thread only.

#include <vector>

class ResearchData;
class Squadron;

/// Appends the first ship's upgrades (shipGetListOfAllUpgrades) to list; nothing without ships.
void squadronGetListOfAllUpgrades(const Squadron& squadron, std::vector<const ResearchData*>& list);
