#pragma once
// What the interface asks of the sound manager: loading a patch by file, starting it once
// without position, and setting a playing sound's volume. The sound manager installs itself
// behind this view; with none installed nothing loads and nothing plays.

class UISoundView {
 public:
  /// A loaded patch; kInvalidPatch when the file was not found.
  using PatchID = int;
  static constexpr PatchID kInvalidPatch = -1;

  virtual ~UISoundView() = default;

  static UISoundView* instance();
  /// Installs view (null: none); returns the previous one.
  static UISoundView* setInstance(UISoundView* view);

  virtual PatchID LoadPatch(const char* file) = 0;
  /// Starts patch without position; the sound's handle, or -1 when nothing plays.
  virtual long PlayPatch(PatchID patch) = 0;
  virtual void SetSoundVolume(long handle, float volume) = 0;
};
