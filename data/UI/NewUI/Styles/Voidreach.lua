-- The interface's own style sheet: named colours and the looks element descriptions name with
-- "style" (or "textStyle", "buttonStyle", "listBoxStyle" ...). Each style is a table keyed by
-- its name whose "type" is the kind it builds; the nine defaults are the looks of widgets built
-- without a style of their own. Colours are "red,green,blue[,alpha]" attributes or tables.

Voidreach =
{
  pixelUVCoords = 1,

  StringAttributes =
  {
    { name = "PanelColor",       string = "12,18,32,220" },
    { name = "BorderColor",      string = "90,140,200,255" },
    { name = "TextColor",        string = "220,230,240" },
    { name = "DimTextColor",     string = "130,145,160" },
    { name = "HighlightColor",   string = "255,220,120" },
    { name = "ButtonColor",      string = "34,52,78,230" },
    { name = "ButtonOverColor",  string = "52,80,118,240" },
    { name = "ButtonDownColor",  string = "80,120,170,255" },
    { name = "ButtonFlashColor", string = "200,170,60,255" },
    { name = "DisabledColor",    string = "40,44,50,200" },
    { name = "FieldColor",       string = "6,10,18,230" },
    { name = "TrackColor",       string = "20,28,40,200" },
    { name = "SelectedRowColor", string = "60,100,150,200" },
  },

  defaultTextStyle = "PlainText",
  defaultElementStyle = "Plain",
  defaultButtonStyle = "PlainButton",
  defaultScrollBarStyle = "PlainScrollBar",
  defaultScrollViewStyle = "PlainScrollView",
  defaultListBoxStyle = "PlainListBox",
  defaultDropDownListBoxStyle = "PlainDropDown",
  defaultTextInputStyle = "PlainTextInput",
  defaultTableStyle = "PlainTable",

  -- Texts.
  PlainText =
  {
    type = "Text",
    font = "default",
    color = "TextColor",
    hAlign = "Left",
    vAlign = "Middle",
  },
  TitleText =
  {
    type = "Text",
    font = "title",
    color = "HighlightColor",
    hAlign = "Center",
    vAlign = "Middle",
    dropShadow = 1,
  },
  DimText =
  {
    type = "Text",
    font = "default",
    color = "DimTextColor",
    hAlign = "Left",
    vAlign = "Middle",
  },
  FEListBoxItem =
  {
    type = "Text",
    font = "default",
    color = "TextColor",
    hAlign = "Left",
    vAlign = "Top",
  },

  -- Plain elements and frames.
  Plain =
  {
    type = "InterfaceElement",
  },
  Panel =
  {
    type = "InterfaceElement",
    backgroundColor = "PanelColor",
    borderColor = "BorderColor",
    borderWidth = 1,
    marginWidth = 4,
    marginHeight = 4,
  },

  -- Buttons: a text on a coloured face, brighter under the mouse and while pressed.
  PlainButton =
  {
    type = "Button",
    backgroundColor = "ButtonColor",
    borderColor = "BorderColor",
    borderWidth = 1,
    overColor = "ButtonOverColor",
    pressedColor = "ButtonDownColor",
    flashColor = "ButtonFlashColor",
    disabledColor = "DisabledColor",
    textColor = "TextColor",
    overTextColor = "HighlightColor",
    pressedTextColor = "HighlightColor",
    disabledTextColor = "DimTextColor",
    Text = { textStyle = "PlainText", hAlign = "Center" },
  },
  TaskbarButton =
  {
    type = "Button",
    backgroundColor = "PanelColor",
    borderColor = "BorderColor",
    borderWidth = 1,
    overColor = "ButtonOverColor",
    pressedColor = "ButtonDownColor",
    flashColor = "ButtonFlashColor",
    textColor = "TextColor",
    overTextColor = "HighlightColor",
    Text = { textStyle = "PlainText", hAlign = "Center" },
  },

  -- Scroll bars, scroll views and lists.
  PlainScrollBar =
  {
    type = "ScrollBar",
    backgroundColor = "TrackColor",
    borderColor = "BorderColor",
    borderWidth = 1,
    stepSize = 1,
    pageSize = 5,
  },
  PlainScrollView =
  {
    type = "ScrollView",
    scrollVert = 1,
  },
  PlainListBox =
  {
    type = "ListBox",
    backgroundColor = "FieldColor",
    borderColor = "BorderColor",
    borderWidth = 1,
    contentsBorderColor = "BorderColor",
    scrollBarSpace = 2,
  },
  -- A list with no face of its own, over the game: only its lines show.
  ClearListBox =
  {
    type = "ListBox",
    backgroundColor = { 0, 0, 0, 0 },
    borderColor = { 0, 0, 0, 0 },
    borderWidth = 0,
    contentsBorderColor = { 0, 0, 0, 0 },
  },
  PlainDropDown =
  {
    type = "DropDownListBox",
    backgroundColor = "FieldColor",
    borderColor = "BorderColor",
    borderWidth = 1,
    maxItemsToShow = 8,
  },
  PlainTextInput =
  {
    type = "TextInput",
    backgroundColor = "FieldColor",
    borderColor = "BorderColor",
    borderWidth = 1,
    cursorColor = "HighlightColor",
    cursorWidth = 1,
    maxTextLength = 128,
  },
  PlainTable =
  {
    type = "Table",
    backgroundColor = "PanelColor",
    borderColor = "BorderColor",
    borderWidth = 1,
    selectedRowColor = "SelectedRowColor",
    defaultRowColor = "FieldColor",
  },
}
