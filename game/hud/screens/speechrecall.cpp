/*
 * Keeps a scrollback of spoken lines by cloning a template item from the layout for each one.
 * OnPostLoad must have found both the list and the template before AddString has an effect; until
 * then lines are dropped.
 */
#include "game/hud/screens/speechrecall.h"

#include "game/hud/screens/taskbar.h"
#include "ui/render/graphic.h"
#include "ui/render/sharedgraphic.h"
#include "ui/screens/menufactory.h"
#include "ui/screens/screenmanager.h"
#include "ui/widgets/listbox.h"
#include "ui/widgets/text.h"

namespace UI {

void SpeechRecall::Register() { MenuFactory::RegisterType("SpeechRecall", &SpeechRecall::Make); }

void SpeechRecall::OnPostLoad() {
  m_list = dynamic_cast<NewListBox*>(FindNamedElement("listSpeech"));
  m_itemTemplate = dynamic_cast<ListBoxItem*>(FindNamedElement("listItem"));
}

void SpeechRecall::OnActivate(bool active) {
  // Runs on closing too, so the button is released again, whereas "ObjectivesList" is closed only
  // on opening.
  if (NewTaskbar::ms_taskbar != nullptr) NewTaskbar::ms_taskbar->SetMenuButtonPressed(NewTaskbar::btnRecall, active);
  if (active && NewUIScreenManager::i() != nullptr) NewUIScreenManager::i()->DeactivateScreen("ObjectivesList");
}

void SpeechRecall::AddString(const wchar_t* text, Texture* icon) {
  if (m_list == nullptr || m_itemTemplate == nullptr) return;
  // The template itself is never filled in, so each line starts from the layout's own text and
  // graphic.
  auto* item = static_cast<ListBoxItem*>(m_itemTemplate->clone());
  if (auto* label = dynamic_cast<NewTextLabel*>(item->FindNamedElement("text"))) label->SetText(text, false);
  InterfaceElement* portrait = item->FindNamedElement("icon");
  if (icon != nullptr && portrait != nullptr) {
    std::shared_ptr<Graphic> graphic = SharedGraphicFactory::Instance()->Create(icon, "icon");
    if (graphic != nullptr) graphic->SetUV(0.0f, 1.0f, 1.0f, 0.0f);
    portrait->SetBackgroundGraphic(std::move(graphic));
  }
  // Set on the clone explicitly, so the line shows even if the layout keeps its template hidden.
  item->m_visible = true;
  m_list->InsertListBoxItem(item, false);
}

}  // namespace UI
