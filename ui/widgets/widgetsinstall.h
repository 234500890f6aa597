#pragma once
// Installs the widgets where the interface finds them: the element types "Button",
// "TextLabel", "TextButton", "RadioButton", "ProgressBar", the lists, inputs, views and tables
// and "Movie" in the description factory, the
// style kinds "Text" and "Button" in the style sheet, the text label as the shower of help
// tips, and the script library "luauserinterface" in the library registry.
void widgetsInstall();
