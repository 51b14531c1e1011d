#include "documents/ConversionController.h"

#include "documents/ScriptConverter.h"
#include "storage/ReadingState.h"
#include "view/TReadText.h"

#include <QAction>
#include <memory>

ConversionController::ConversionController(ReadingState& state, TReadText& view,
                                           QAction& conversionMenu, QObject* parent)
    : QObject(parent), state_(state), view_(view), conversionMenu_(conversionMenu) {
    // Shared with the view's converters, which may be called after the
    // controller has gone.
    auto converter = std::make_shared<ScriptConverter>();
    view_.setConverters([converter](const QString& line) { return converter->ToTraditional(line); },
                        [converter](const QString& line) { return converter->ToSimplified(line); });
}

void ConversionController::showTraditional() {
    show(1);
}

void ConversionController::showSimplified() {
    show(2);
}

void ConversionController::showAsStored() {
    show(0);
}

void ConversionController::updateCommand() {
    conversionMenu_.setEnabled(state_.bookOpen());
}

void ConversionController::show(int mode) {
    view_.setGB(mode);
    view_.Paint();
}
