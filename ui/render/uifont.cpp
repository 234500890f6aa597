/*
 * Pushes a style record into the installed font field by field, writing a default where a flag is
 * clear so that settings of an earlier text do not carry over.
 */
#include "ui/render/uifont.h"

#include <cstring>
#include <string>

#include "ui/render/fontview.h"

void UIFont::ApplyFontStyle(const UIText& text) {
  UIFontView* font = UIFontView::instance();
  if (font == nullptr) return;
  // A flagged style outside 0 to 3 matches neither branch: 5 leaves the current style alone.
  // Justification behaves likewise outside 0 to 2.
  if (!(text.flags & kUITextStyle))
    font->setStyle(0);
  else if (text.style >= 0 && text.style <= 3)
    font->setStyle(text.style);
  if (!(text.flags & kUITextJustification))
    font->setJustification(0);
  else if (text.justification >= 0 && text.justification <= 2)
    font->setJustification(text.justification);
  if (text.flags & kUITextColour)
    font->setColour(text.colour[0], text.colour[1], text.colour[2], text.colour[3]);
  else
    font->setColour(1.0f, 1.0f, 1.0f, 1.0f);
  font->setDropShadow((text.flags & kUITextDropShadow) ? text.dropShadow : false);
  if (text.flags & kUITextShadowColour)
    font->setShadowColour(text.shadowColour[0], text.shadowColour[1], text.shadowColour[2], text.shadowColour[3]);
  else
    font->setShadowColour(0.0f, 0.0f, 0.0f, 1.0f);
  // Virtual pixels become screen fractions with y turned upwards: an offset of 4 and 3 gives 0.005
  // and -0.005.
  if (text.flags & kUITextShadowOffset)
    font->setDropShadowOffset(text.shadowOffset[0] / 800.0f, -text.shadowOffset[1] / 600.0f);
  else
    font->setDropShadowOffset(0.0f, 0.0f);
  if (text.flags & kUITextFont) {
    // The record's array need not be terminated; read at most its length.
    std::string name(text.font, strnlen(text.font, sizeof(text.font)));
    if (font->loadBitmapFont(name)) font->setFont(name.c_str());
  } else {
    font->setFont("default");
  }
}
