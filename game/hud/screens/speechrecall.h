#pragma once
// UI::SpeechRecall ("SpeechRecall"): the screen listing the lines spoken as subtitles, each
// with its speaker's portrait. The subtitles add a line each time they show one; lines stay
// for the screen's lifetime. Its layout holds the list "listSpeech" and the item template
// "listItem" with the children "text" and "icon". Main thread only.

#include "ui/screens/screen.h"

class Texture;

namespace UI {

class ListBoxItem;
class NewListBox;

class SpeechRecall final : public NewUIScreen {
 public:
  static constexpr const char* NAME = "SpeechRecall";
  explicit SpeechRecall(const char* name) : NewUIScreen(name) {}

  static NewUIScreen* Make(const char* name) { return new SpeechRecall(name); }
  /// Registers the type "SpeechRecall" with the screen factory.
  static void Register();

  void OnPostLoad() override;
  /// Presses or releases the taskbar's recall button; opening closes "ObjectivesList".
  void OnActivate(bool active) override;

  /// Appends a line: text, and the portrait icon (flipped upright) when there is one; without
  /// it the item keeps its template's graphic.
  void AddString(const wchar_t* text, Texture* icon);

 private:
  NewListBox* m_list = nullptr;
  ListBoxItem* m_itemTemplate = nullptr;
};

}  // namespace UI
