#pragma once
// The computer players' calls into higher layers: whether a cinematic plays (the cinematic
// manager lies above), and the makers of the managers that carry out a script's decisions,
// which later parts of this folder register. An unfilled slot answers its neutral value and
// traces once (core/upcall.h): no cinematic, and a manager maker answering null, for which the
// computer player makes the manager's do-nothing stand-in. Main thread only.

#include "core/upcall.h"

class CpuCommon;
class CpuPlayerQuery;
class CpuResourceManager;
class CpuBuildManager;
class CpuResearchManager;
class CpuFleetCommand;
class CpuBlobManager;
class ResourceBlobManager;

struct AiUpCalls {
  /// Whether a cinematic plays now; computer players do not think meanwhile.
  UpCall<bool()> isCinematicPlaying{"AiUpCalls.isCinematicPlaying", false};

  // ---- the managers of a computer player, made in this order (owned by the caller) ----------
  UpCall<CpuPlayerQuery*(CpuCommon& common)> makePlayerQuery{"AiUpCalls.makePlayerQuery", nullptr};
  UpCall<CpuResourceManager*(CpuCommon& common)> makeResourceManager{"AiUpCalls.makeResourceManager", nullptr};
  UpCall<CpuBuildManager*(CpuCommon& common)> makeBuildManager{"AiUpCalls.makeBuildManager", nullptr};
  UpCall<CpuResearchManager*(CpuCommon& common)> makeResearchManager{"AiUpCalls.makeResearchManager", nullptr};
  UpCall<CpuFleetCommand*(CpuCommon& common)> makeFleetCommand{"AiUpCalls.makeFleetCommand", nullptr};
  UpCall<CpuBlobManager*(CpuCommon& common)> makeBlobManager{"AiUpCalls.makeBlobManager", nullptr};
  UpCall<ResourceBlobManager*(CpuCommon& common)> makeResourceBlobManager{"AiUpCalls.makeResourceBlobManager",
                                                                          nullptr};
};
void setAiUpCalls(const AiUpCalls& calls);
const AiUpCalls& aiUpCalls();
