#pragma once
// A simrun scenario's match as the game plays it, headless: the application object in a
// working folder of its own (removed at the end), the data tree mounted, a player profile, the
// start-up rows a match without screen, sound or input needs, the game set-up with the
// scenario's players, and the match started through GameObj with the scenario's fleets and
// asteroids placed when the level loads. Each step sends the orders due and runs the match
// task until the world has taken one step. simrun prints each step's checksum; tests and
// benchmarks drive the same match.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "scenario.h"
#include "simfleets.h"

class AppObj;

/// A match recorded to a file, or played back from one (host paths; empty: not).
struct SimReplay {
  std::string record;
  std::string playback;
};

class SimMatch {
 public:
  /// Installs the game's systems with a rendering table that draws nothing (ships load their
  /// meshes and joints through it, as in the game); false when they cannot be installed.
  /// Once per process, before the first match; stopHeadless undoes it.
  static bool startHeadless();
  static void stopHeadless();
  /// Installs the game's systems for a match whose renderer the caller has set up.
  static bool installSystems();
  /// Before installSystems: the scenario's computer slots are played by computer players whose
  /// random stream starts from seed (0, the default: those slots play nothing).
  static void setComputerPlayerSeed(uint32_t seed);
  /// Before a match: the seed of the scenario's named computer players' random stream, in
  /// place of the scenario's AISeed.
  static void setAISeed(uint32_t seed);
  /// Before a match: once it has started, the drawing's random stream is seeded with seed (0,
  /// the default: it keeps the start state every game begins from).
  static void setRenderSeed(uint32_t seed);
  /// The shadow count the drawn match's profile asks for (its graphics option "shadows"),
  /// applied with the profile's options as the game starts; without a call the profile's own.
  static void setShadowCount(int count);
  /// The count of setShadowCount; -1 without a call.
  static int shadowCount();
  /// Before a match: at its end the computer players' AI logs ("ailog<player>.<date>...") are
  /// copied into folder (made when missing), under their own names; empty: they are not kept.
  static void setAiLogFolder(const std::string& folder);

  /// Sets the match up and starts it; started() tells whether it did (the reason is on
  /// standard error when not). startRenderer, when given, runs once the data tree is mounted
  /// and before anything loads from it (the renderer reads its shaders from the tree); its
  /// false stops the set-up.
  /// With replay.record the match is recorded and finish() keeps the recording there (and its
  /// checksums beside it, ".sum"); with replay.playback the match is that recording's, played
  /// back on the scenario's players, fleets and asteroids, and only its orders are sent.
  SimMatch(const Scenario& scenario, const std::string& dataFolder, std::function<bool()> startRenderer = {},
           SimReplay replay = {});
  /// Ends the match and shuts down what the set-up started.
  ~SimMatch();
  SimMatch(const SimMatch&) = delete;
  SimMatch& operator=(const SimMatch&) = delete;

  bool started() const { return m_started; }
  /// Whether the scenario's steps are played or the game is over.
  bool over() const;
  /// Steps played so far.
  int played() const { return m_played; }
  /// Sends the orders due and runs the match task until the world has taken one step; false
  /// (with a message) when it stops stepping.
  bool step();
  /// Saves the running match through the game's own save, as a player would, to a file in the
  /// player's profile folder, and copies it to keepPath unless empty; false (with the reason
  /// on standard error) when it fails.
  bool save(const std::string& keepPath = {});
  /// save, then ends the match and loads it again from the file.
  bool saveAndReload(const std::string& keepPath = {});
  /// The two halves of saveAndReload after the save: endForLoad ends the match, and
  /// loadSaved loads the last save (false, with the reason, when it does not load).
  void endForLoad();
  bool loadSaved();
  /// Ends the match; a recorded match's recording is kept as asked. False (with the reason on
  /// standard error) when the recording cannot be kept.
  bool finish();
  /// During playback: the first frame whose checksum differs from the recording's (0: none).
  uint32_t divergedFrame() const;
  /// Whether the scenario's expectations hold; each that does not is written to standard error.
  bool expectationsHold() const;
  /// With End = "lastplayer": whether the match has ended, and its winner (ScenarioExpect::kDraw
  /// when no player owns a ship).
  bool ended() const { return m_ended; }
  /// The scenario's fleets as placed.
  const SimFleets& fleets() const { return m_fleets; }
  int winner() const { return m_winner; }

 private:
  bool setUp(const std::string& dataFolder, const std::function<bool()>& startRenderer);
  /// The scenario's players under rules of their own.
  bool setUpPlayers();
  /// Puts the recording to play back where the game finds it and loads it.
  bool loadPlayback();
  /// The players of the scenario's level under the default rule set, the level chosen.
  bool setUpLevel();
  bool addPlayers(const std::vector<int>& races);
  /// The scenario's level: its resources, fleets and asteroids, placed in a fresh match.
  bool loadLevel(bool fresh);
  /// Player 0 named a computer player: the local slot handed to one.
  void handLocalPlayerToCpu();
  /// With End = "lastplayer": ends the match once at most one player owns a ship.
  void checkEnd();

  const Scenario& m_scenario;
  SimReplay m_replay;
  SimFleets m_fleets;
  std::vector<int> m_resources;  ///< each player's starting RUs; -1: the game's own
  bool m_rulesStarted = false;
  std::string m_work;
  std::filesystem::path m_cwd;
  std::unique_ptr<AppObj> m_app;
  bool m_started = false;
  bool m_mounted = false;
  std::size_t m_rowsStarted = 0;
  int m_played = 0;
  std::size_t m_nextOrder = 0;
  bool m_ended = false;
  int m_winner = ScenarioExpect::kNoWinner;
};
