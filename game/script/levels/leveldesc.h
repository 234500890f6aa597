#pragma once
// The summary of one level file: where it came from, its name and path, its identity (the MD5
// digest of its bytes), its player count, six player entries and its localised description.
// A plain value, copied freely.

#include <cstdint>

#include "core/md5.h"

struct LevelDesc {
  /// Where a level came from.
  enum Source : int32_t { SourceNone = 0, SourceCampaign = 1, SourceMultiplayer = 2, SourceProfile = 3 };
  static constexpr int kSources = 4;
  /// Whether a stored level of the row's source answers a request for the column's: campaign
  /// levels only campaign requests, multiplayer and profile levels each other's.
  static const bool s_compatibleSources[kSources][kSources];

  static constexpr int kNameSize = 64;
  static constexpr int kPathSize = 1024;
  static constexpr int kPlayers = 6;
  static constexpr int kTextSize = 64;

  struct Player {
    wchar_t name[kTextSize] = {};
    int32_t raceID = 0;
    int32_t id = 0;
    float resources = 0.0f;
  };

  Source source = SourceNone;
  char name[kNameSize] = {};  ///< the file name up to its first dot, lower-cased
  char path[kPathSize] = {};  ///< folder and file name as a data-tree path
  MD5Hash md5;
  uint32_t maxPlayers = 0;
  Player players[kPlayers];
  wchar_t description[kTextSize] = {};
};
