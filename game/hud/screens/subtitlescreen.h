#pragma once
// UI::SubtitleScreen ("SubtitleScreen"): the screen the subtitles are shown on. The subtitle
// system names the text labels and icon elements of the screen's layout; a text taller than
// its label scrolls with the progress of its card, and the screen counts how many of its
// elements the subtitles have made visible, so that an empty screen can be closed.
// Main thread only.

#include "game/hud/subtitle.h"
#include "ui/screens/screen.h"

namespace UI {

class SubtitleScreen final : public NewUIScreen, public SubtitleScreenView {
 public:
  explicit SubtitleScreen(const char* name) : NewUIScreen(name) {}
  /// Runs the shut-down callback, when one is set.
  ~SubtitleScreen() override;
  SubtitleScreen(const SubtitleScreen&) = delete;
  SubtitleScreen& operator=(const SubtitleScreen&) = delete;

  static NewUIScreen* Make(const char* name) { return new SubtitleScreen(name); }
  /// Registers the type "SubtitleScreen" with the screen factory.
  static void Register();

  /// Enables the root element.
  void OnActivate(bool active) override;

  void SetText(const char* element, const wchar_t* text, const vector4& colour, float progress) override;
  void SetIcon(const char* element, Texture* icon) override;
  void HideText(const char* element) override;
  void HideIcon(const char* element) override;
  bool IsTextVisible(const char* element) override;
  bool IsIconVisible(const char* element) override;
  bool IsEmpty() override { return m_visibleCount == 0; }
  void SetShutdownCallback(void (*callback)()) override { m_shutdown = callback; }

  int VisibleCount() const { return m_visibleCount; }

 private:
  void show(InterfaceElement& element);
  void hide(const char* name);

  void (*m_shutdown)() = nullptr;
  int m_visibleCount = 0;  ///< elements made visible here and not hidden since
};

}  // namespace UI
