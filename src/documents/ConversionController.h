#pragma once

#include "view/ReadingView.h"

#include <QObject>

class QAction;
struct ReadingState;

// Showing the open book in Traditional or Simplified characters, and as it
// is stored. The conversion is a way of drawing the page only: the view's
// text, its positions and line breaks stay those of the file, so find, copy,
// speech, save-as, the table of contents and every stored mark see the stored
// text. A new text in the view starts unconverted.
class ConversionController : public QObject {
    Q_OBJECT
public:
    // Gives `view` its line converters, which open OpenCC's configurations
    // the first time a page is drawn converted; `view` may outlive the
    // controller. `conversionMenu` is the submenu "简繁转换" (its menu
    // action), enabled while a book is open.
    ConversionController(ReadingState& state, ReadingView& view, QAction& conversionMenu,
                         QObject* parent = nullptr);

public slots:
    void showTraditional();
    void showSimplified();
    void showAsStored();
    void updateCommand();

private:
    // Only the view's mode changes: the same page is drawn again at the same
    // position.
    void show(ScriptConversion mode);

    ReadingState& state_;
    ReadingView& view_;
    QAction& conversionMenu_;
};
