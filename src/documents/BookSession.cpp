#include "documents/BookSession.h"

#include "documents/BookRecords.h"
#include "documents/DocumentReader.h"
#include "documents/FileNames.h"
#include "documents/OpeningMessages.h"
#include "navigation/MarkStore.h"
#include "platform/FileDialogs.h"
#include "platform/MessageBox.h"
#include "storage/Database.h"
#include "storage/ReadingState.h"
#include "storage/Schema.h"
#include "storage/SettingsStore.h"
#include "view/BgrColor.h"
#include "view/ReadingView.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QWidget>

using OpeningMessages::changedFileText;
using OpeningMessages::notAFileText;
using OpeningMessages::openedText;
using OpeningMessages::openFailedText;
using OpeningMessages::pluginResultText;
using OpeningMessages::readErrorText;
using OpeningMessages::tooLargeText;
using OpeningMessages::unconvertedText;

namespace {

bool sameFile(const QString& a, const QString& b) {
    const QFileInfo fa(a);
    const QFileInfo fb(b);
    return fa == fb ||
           (!fa.canonicalFilePath().isEmpty() && fa.canonicalFilePath() == fb.canonicalFilePath());
}

} // namespace

BookSession::BookSession(ReadingState& state, Database& db, ReadingView& view, QWidget& window,
                         OpenFileDialog& openDialog, const HistoryActions& history, QObject* parent)
    : QObject(parent), state_(state), db_(db), view_(view), window_(window),
      openDialog_(openDialog), closeBookAction_(history.closeBook),
      historyMenu_(db, window, history.entries, this), positions_(state, db, view, this),
      decode_(view, this) {
    connect(&historyMenu_, &HistoryMenu::openRequested, this, &BookSession::openChosen);
    connect(&view_, &ReadingView::backgroundPictureUnreadable, this,
            &BookSession::turnBackgroundPictureOff);
    connect(&decode_, &BackgroundDecode::statusChanged, this, &BookSession::statusChanged);
    connect(&decode_, &BackgroundDecode::textReplaced, this, &BookSession::showDecodedPage);
    connect(&decode_, &BackgroundDecode::lengthCounted, this, &BookSession::bookTextShown);
    connect(&decode_, &BackgroundDecode::completed, this, &BookSession::decodeCompleted);
    connect(&decode_, &BackgroundDecode::failed, this, &BookSession::decodeFailed);
}

void BookSession::turnBackgroundPictureOff() {
    // Said once: the colour is stored, in the settings and in the open
    // book's record, so neither the next book nor the next start says it
    // again.
    state_.settings.pictureBackground = false;
    // What fails here is stored with the rest at the next close.
    if (SettingsStore::storePictureBackground(db_, state_.settingsRowId, false).ok() &&
        state_.settings.fileId >= 0)
        static_cast<void>(BookRecords::storePictureBackground(db_, state_.settings.fileId, false));
}

// ---------------------------------------------------------------- the look

BookLook BookSession::lookFromSettings() const {
    const Sets& s = state_.settings;
    BookLook look;
    look.color = s.color;
    look.pictureBackground = s.pictureBackground;
    look.backgroundMode = s.backgroundMode;
    look.backgroundFile = s.backgroundFile;
    look.fontText = fontToString(s.font);
    return look;
}

void BookSession::applyBookLook(const BookLook& look) {
    Sets& s = state_.settings;
    s.color = look.color;
    s.pictureBackground = look.pictureBackground;
    s.backgroundMode = look.backgroundMode;
    s.backgroundFile = look.backgroundFile;
    s.font = fontFromString(look.fontText, s.font);
}

// ---------------------------------------------------------------- opening and closing

bool BookSession::openFile(const QString& requestedFile) {
    // A book cannot be opened without its record. While another program
    // holds data.dat, the book open now stays open and nothing changes.
    DbResult<> writable = db_.execute(QStringLiteral("begin immediate"));
    if (writable.ok())
        writable = db_.execute(QStringLiteral("rollback"));
    if (!writable.ok()) {
        const DatabaseError& e = writable.error();
        if (e.code() == DatabaseError::Busy || e.code() == DatabaseError::Locked) {
            MessageBox::error(&window_, openFailedText(e.readerText()));
            return false;
        }
    }
    if (state_.bookOpen())
        closeBook();
    emit statusChanged(QStringLiteral("正在解码文件,这可能需要一段时间..."), true);

    // The book is kept under the chosen name, whatever file is read for it.
    state_.chosenFileName = requestedFile;
    const QString chosen = FileNames::bookName(state_.chosenFileName);
    const QString fileName = FileNames::bookName(requestedFile);

    // A data.dat that cannot say leaves the encoding to detection.
    chosenEncoding_ = BookRecords::chosenEncoding(db_, chosen);
    auto decoder = std::make_unique<BookDecoder>();
    DocumentReader::Status status = DocumentReader::Status::CannotRead;
    bool unconverted = false;
    bool pluginFault = false;
    PluginHost::Outcome pluginOutcome;
    QString pluginFaultMessage;
    if (DocumentReader::notAFile(fileName)) {
        // Neither a plug-in nor the reader opens a pipe or a device.
        status = DocumentReader::Status::NotAFile;
    } else {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // A plug-in may turn the file into a temporary text file, which is
        // read instead and then deleted; the book keeps the chosen name.
        const QString converted = plugins_.offer(fileName, &pluginOutcome);
        // A file of a plug-in's format that no plug-in could convert is
        // damaged, and so is one a plug-in gave a reason to refuse: its raw
        // bytes are no book.
        unconverted = converted.isEmpty() &&
                      (plugins_.ownsExtension(fileName) || !pluginOutcome.refusal.isEmpty());
        // A name that is no regular file (missing, a folder, a pipe) is the
        // plug-in's fault, not the book's: it is neither read nor deleted.
        pluginFault = !converted.isEmpty() && !QFileInfo(converted).isFile();
        if (!unconverted && !pluginFault) {
            status = decoder->open(converted.isEmpty() ? fileName : converted, chosenEncoding_);
            // A book of one part is decoded now, before its record is made
            // with its length.
            if (status == DocumentReader::Status::Ok && decoder->decodesAtOnce(decodeOptions_))
                status = decoder->start(1, decodeOptions_);
        }
        // A converted file that could not be opened is left where it is. The
        // file the reader chose is never deleted, whatever a plug-in returns.
        // The decoder keeps the file it opened, deleted or not.
        if (!converted.isEmpty() && !pluginFault && status != DocumentReader::Status::CannotRead &&
            !sameFile(converted, fileName))
            QFile::remove(converted);
        if (pluginFault)
            pluginFaultMessage = pluginResultText(pluginOutcome.plugin, converted);
        QApplication::restoreOverrideCursor();
    }
    encoding_ = decoder->encoding();
    if (status != DocumentReader::Status::Ok) {
        // A name that did not open is no book: the exit must not store it as
        // the last-opened file, nor the history take it in.
        state_.chosenFileName.clear();
        MessageBox::error(&window_,
                          pluginFault   ? pluginFaultMessage
                          : unconverted ? (pluginOutcome.refusal.isEmpty() ? unconvertedText()
                                                                           : pluginOutcome.refusal)
                          : status == DocumentReader::Status::TooLarge ? tooLargeText()
                          : status == DocumentReader::Status::NotAFile ? notAFileText(fileName)
                                                                       : readErrorText());
        return false;
    }

    emit statusChanged(QStringLiteral("正在读取书签..."), false);
    Sets& settings = state_.settings;
    BookLook look = lookFromSettings();
    // A new book's record and mark rows in one transaction: one write to the
    // disk rather than one for each row.
    const bool inTransaction = db_.execute(QStringLiteral("begin")).ok();
    DbResult<int> record = BookRecords::findOrCreate(db_, chosen, look, settings.useOneFont,
                                                     std::max(0, decoder->length()));
    if (inTransaction) {
        if (record.ok()) {
            if (const DbResult<> committed = db_.execute(QStringLiteral("commit")); !committed.ok())
                record = committed.error();
        }
        if (!record.ok())
            static_cast<void>(db_.execute(QStringLiteral("rollback")));
    }
    const auto refuse = [this](const DatabaseError& e) {
        state_.chosenFileName.clear();
        MessageBox::error(&window_, openFailedText(e.readerText()));
        return false;
    };
    if (!record.ok())
        return refuse(record.error());
    // Without the stored place the book would open at its start, and the
    // next store would put the start over the place the reader had reached.
    const DbResult<std::optional<int>> storedPlace =
        MarkStore::markPosition(db_, record.value(), MarkSlot::Position);
    if (!storedPlace.ok())
        return refuse(storedPlace.error());
    settings.fileId = record.value();
    if (!settings.useOneFont)
        applyBookLook(look);

    view_.setActive(false);
    view_.setPosition(1);
    view_.applySettings(settings, ReadingView::PictureLoad::Always);
    state_.currentFileName = chosen;
    placePastTheEnd_.reset();
    pageShown_ = false;
    placeAsked_ = storedPlace.value().value_or(1);
    positions_.setStoredPosition(placeAsked_);
    closeBookAction_->setEnabled(true);

    if (!decoder->isComplete()) {
        // The page shows once the text around the reading position is
        // decoded; the rest follows in the background.
        decode_.start(std::move(decoder), placeAsked_, decodeOptions_);
        return true;
    }

    view_.setText(decoder->takeText());
    view_.setActive(true);
    emit bookTextShown(view_.length());
    // A stored place past the end means the file changed since it was read
    // (cut short, replaced): the book opens at its start and every mark is
    // kept, rather than taking the book for finished.
    if (placeAsked_ > view_.length())
        placePastTheEnd_ = placeAsked_;
    else
        view_.setPosition(placeAsked_);
    positions_.setStoredPosition(view_.position());
    announceOpenBook();
    if (placePastTheEnd_)
        emit statusChanged(changedFileText(), false);
    else
        emit statusChanged(openedText(chosen, encoding_), false);
    return true;
}

void BookSession::announceOpenBook() {
    pageShown_ = true;
    emit bookOpened();
    positions_.follow();
    // When this fails, the exit stores the name with the settings.
    if (window_.isVisible())
        static_cast<void>(
            BookRecords::storeLastOpened(db_, state_.settingsRowId, state_.currentFileName));
    if (state_.settings.autoFullScreen)
        emit fullScreenRequested();
}

void BookSession::showDecodedPage(const QString& encoding, int length) {
    // The first hand-over, or a new one after the file proved to be in
    // another encoding than it first looked: the page at the reading
    // position.
    encoding_ = encoding;
    if (length >= 0 && placeAsked_ > length)
        placePastTheEnd_ = placeAsked_;
    view_.setPosition(placePastTheEnd_ ? 1 : placeAsked_);
    if (!pageShown_) {
        view_.setActive(true);
        positions_.setStoredPosition(view_.position());
        announceOpenBook();
    }
}

void BookSession::decodeCompleted() {
    // The record was made, or last stored, without the length now counted.
    // Should this fail, closing the book stores it again.
    static_cast<void>(BookRecords::storeLength(db_, state_.settings.fileId, view_.length()));
    emit statusChanged(placePastTheEnd_ ? changedFileText()
                                        : openedText(state_.currentFileName, encoding_),
                       false);
}

void BookSession::decodeFailed(DocumentReader::Status status) {
    // The file went away or changed while it was read: what shows of it
    // cannot be trusted, and nothing of it is stored.
    dropOpenBook();
    MessageBox::error(&window_, status == DocumentReader::Status::TooLarge ? tooLargeText()
                                                                           : readErrorText());
}

void BookSession::discoverPlugins(const PluginHost::Places& places) {
    plugins_.discover(places);
    openDialog_.filters = plugins_.filters(openDialog_.filters);
}

bool BookSession::openChosen(const QString& fileName) {
    state_.chosenFileName = fileName;
    return openFile(fileName);
}

void BookSession::openFirstBook(const QString& firstArgument) {
    QString name;
    if (!firstArgument.isEmpty()) {
        // A relative name means the folder the reader was started in; the
        // book is kept under its full name.
        name = FileNames::absolute(FileNames::trimmed(firstArgument));
    } else {
        const QString last = FileNames::trimmed(state_.settings.lastClosedFile);
        if (last.isEmpty() || !MessageBox::question(&window_, QStringLiteral("是否继续上次阅读？")))
            return;
        name = last;
    }
    // A book that does not open says why in a box of its own.
    openChosen(name);
}

void BookSession::openWithDialog() {
    // The dialog starts in the folder of the book chosen last.
    if (!state_.chosenFileName.isEmpty())
        openDialog_.fileName = state_.chosenFileName;
    for (;;) {
        emit statusChanged(QStringLiteral("正在打开文件..."), false);
        if (!openDialog_.choose(&window_)) {
            emit statusResetRequested();
            state_.chosenFileName = state_.currentFileName;
            return;
        }
        if (openChosen(openDialog_.fileName))
            return;
    }
}

BookSession::CloseResult BookSession::closeBook() {
    positions_.retryPendingStores();
    const QString name = state_.bookName();
    if (name.isEmpty())
        return CloseResult::NothingOpen;
    positions_.stopFollowing();
    // Only a book that was opened has a record to store and belongs in the
    // history.
    if (state_.settings.fileId >= 0) {
        PositionStore::ClosedBook book;
        book.fileId = state_.settings.fileId;
        // Until the reader moves, the place past the end is kept: the file
        // may be whole again next time (a download still running). A page
        // that never showed leaves the stored place.
        book.position = !pageShown_ ? placeAsked_
                        : placePastTheEnd_ && view_.position() == positions_.storedPosition()
                            ? *placePastTheEnd_
                            : view_.position();
        placePastTheEnd_.reset();
        book.look = lookFromSettings();
        // A length not counted yet leaves the stored one.
        book.length = decode_.isCounting() ? -1 : view_.length();
        book.name = name;
        book.previousHistory = historyMenu_.names().value(0);
        // The view is emptied all the same; the record waits for the next
        // store.
        positions_.storeClosedBook(book);
    }
    view_.setActive(false);
    view_.setText(QString());
    decode_.stop();
    pageShown_ = false;
    view_.setPosition(1);
    view_.setAutoTurning(false);
    state_.currentFileName.clear();
    state_.settings.fileId = -1;
    closeBookAction_->setEnabled(false);
    emit bookClosed();
    // A history that cannot be read keeps the items the menu shows.
    static_cast<void>(historyMenu_.load());
    return CloseResult::Closed;
}

void BookSession::dropOpenBook() {
    positions_.stopFollowing();
    view_.setActive(false);
    view_.setText(QString());
    decode_.stop();
    pageShown_ = false;
    placePastTheEnd_.reset();
    view_.setPosition(1);
    view_.setAutoTurning(false);
    state_.currentFileName.clear();
    // Nor is it the file to offer again at the next start.
    state_.chosenFileName.clear();
    state_.settings.fileId = -1;
    closeBookAction_->setEnabled(false);
    emit bookClosed();
}

bool BookSession::isBookOpen() const {
    return state_.bookOpen();
}

void BookSession::reopenInEncoding(const QString& encoding) {
    if (!state_.bookOpen())
        return;
    const QString book = state_.currentFileName;
    if (const DbResult<> stored = BookRecords::storeChosenEncoding(db_, book, encoding);
        !stored.ok()) {
        MessageBox::error(&window_,
                          QStringLiteral("无法保存所选的编码：") + stored.error().readerText());
        return;
    }
    // Closing stores the reading position; opening returns to it, within
    // the new text's length.
    if (!openChosen(book))
        return;
    // The catalogue shows the length of the text as now read. Should this
    // fail, closing the book stores it again. A book still being decoded
    // stores it when its decode is done.
    if (view_.isComplete())
        static_cast<void>(BookRecords::storeLength(db_, state_.settings.fileId, view_.length()));
}

void BookSession::closeBookByCommand() {
    closeBook();
    state_.chosenFileName.clear();
}

void BookSession::forgetOpenBook() {
    const int id = state_.settings.fileId;
    const QString name = state_.bookName();
    // Each delete's error is ignored: the book is forgotten as far as it can be.
    if (!name.isEmpty()) {
        static_cast<void>(
            db_.execute(QStringLiteral("delete from historyinfo where 文件名=?"), {name}));
        dropOpenBook();
        static_cast<void>(historyMenu_.load());
    }
    const QString quotedId = QStringLiteral("\"%1\";").arg(id);
    for (const QString& table : {QStringLiteral("markinfo"), QStringLiteral("fileinfo")})
        static_cast<void>(
            db_.execute(QStringLiteral("Delete from %1 where id=").arg(table) + quotedId));
    static_cast<void>(Schema::compact(db_));
}
