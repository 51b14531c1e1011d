#pragma once

#include <QString>

// Skins written for earlier versions of the reader may select widgets by the
// object names they had then, numbered names such as #bsSkinSpeedButton2 or
// #N9. Those widgets are now named for what they are (#settingsButton,
// #voiceMenu); a skin is read with its old names turned into the new ones,
// so that it keeps styling the same widgets.
namespace SkinSelectors {

// `sheet` with each selector that names a widget by its old object name
// replaced by the selectors for that widget's present name. An old name that
// stood for widgets in several dialogs (#bsSkinButton1 was a button in five
// of them) becomes one selector for each, and a selector that is nothing but
// the widget itself is narrowed to the dialog's class
// (`#bsSkinButton3` → `ContentsDialog #deleteButton, SettingsDialog #okButton,
// ShortcutDialog #cancelButton`), as the new names recur from dialog to
// dialog. Declarations, comments and selectors without old names are kept
// as written; a sheet without them comes back unchanged.
QString withCurrentNames(const QString& sheet);

} // namespace SkinSelectors
