/*
 * Shows the open book's text converted to traditional or simplified script, or as stored: the
 * constructor gives the view one converter for both directions, and each command sets the view's
 * conversion mode and repaints it. The conversion menu is enabled only while a book is open.
 */
#include "documents/ConversionController.h"

#include "documents/ScriptConverter.h"
#include "storage/ReadingState.h"
#include "view/ReadingView.h"

#include <QAction>
#include <memory>

ConversionController::ConversionController(ReadingState& state, ReadingView& view,
                                           QAction& conversionMenu, QObject* parent)
    : QObject(parent), state_(state), view_(view), conversionMenu_(conversionMenu) {
    // Shared with the view's converters, which may be called after the
    // controller has gone.
    auto converter = std::make_shared<ScriptConverter>();
    view_.setConverters([converter](const QString& line) { return converter->toTraditional(line); },
                        [converter](const QString& line) { return converter->toSimplified(line); });
}

void ConversionController::showTraditional() {
    show(ScriptConversion::ToTraditional);
}

void ConversionController::showSimplified() {
    show(ScriptConversion::ToSimplified);
}

void ConversionController::showAsStored() {
    show(ScriptConversion::None);
}

// Depends on state_.bookOpen(), so it has to run again whenever a book opens or closes.
void ConversionController::updateCommand() {
    conversionMenu_.setEnabled(state_.bookOpen());
}

// Repainting right after the mode changes shows the new script at once.
void ConversionController::show(ScriptConversion mode) {
    view_.setConversionMode(mode);
    view_.paint();
}
