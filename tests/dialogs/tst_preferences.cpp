// The settings dialog and the shortcut dialog, driven through the main
// window: what reaches the settings, the page and data.dat, and what a
// cancel leaves alone.

#include "app/MainWindow.h"
#include "app/ReaderData.h"
#include "app/WindowController.h"
#include "dialogs/SettingsController.h"
#include "dialogs/SettingsDialog.h"
#include "dialogs/ShortcutController.h"
#include "dialogs/ShortcutDialog.h"
#include "dialogs/VoiceDialog.h"
#include "dialogs/VoiceSetsController.h"
#include "documents/PositionStore.h"
#include "navigation/MarksController.h"
#include "platform/MessageBox.h"
#include "platform/ShortcutValue.h"
#include "storage/ReadingState.h"
#include "support/AppFixtures.h"
#include "support/ReaderFixtures.h"
#include "support/TestMain.h"
#include "support/WindowParts.h"
#include "view/ReadingView.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>

namespace {

// Builds 200 numbered paragraphs, each ending in "\r\n", so an opened book fills many lines and a
// larger row spacing visibly lowers the number of laid-out lines.
QString bookText() {
    QString text;
    for (int i = 1; i <= 200; ++i)
        text += QStringLiteral("第%1段，春眠不觉晓，处处闻啼鸟。\r\n").arg(i);
    return text;
}

// Counts every row of the shortcutinfo table; zero means no binding was written to the database.
int shortcutRows() {
    return int(query(QStringLiteral("select * from shortcutinfo")).size());
}

} // namespace

// Each test slot gets a freshly built main window from init() and loses it in cleanup(), so
// settings changed in one slot never reach the next.
class PreferencesTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void settingsDialog_opensFilledAfterTheToolBarHides();
    void settingsDialog_groupsLeaveNoHoles();
    void turningType_data();
    void turningType();
    void turningControls_disabledWithoutAutoTurningButStillApplied();
    void applyThenCancel_keepsTheAppliedValues();
    void cancel_keepsNothingNotEvenTheChosenFont();
    void unreadablePicture_isReportedAndTheColourStays();
    void apply_reachesTimersMarginsAndThePage();
    void typesetting_switchesChangeThePageButNotThePosition();
    void newFont_startsThePageAtTheLineHoldingThePosition();

    void shortcuts_setThenCancelChangesNothing();
    void shortcuts_okStoresOnlyTheLinesThatWereSet();
    void shortcuts_collisionIsRefusedNamingTheOtherCommand();
    void shortcuts_spaceAndEnterFromTheEditorsMenu();
    void shortcuts_bossKeyLineSaysWhenTheDesktopHasNoGlobalKeys();

private:
    SettingsDialog* openSettings();
    ShortcutDialog* openShortcuts();

    // Lives as long as the test object, so files written by different slots share one folder; each
    // slot writes under its own file name.
    QTemporaryDir dir_;
    // The window is built over a reference to this object, so it must outlive the window;
    // cleanup() deletes the window before resetting it.
    std::unique_ptr<ReaderData> readerData_;
    MainWindow* reader_ = nullptr;
};

void PreferencesTest::init() {
    // The data file is removed before ReaderData is built, so stored state left by an earlier slot
    // cannot be read back. The shown-message record is cleared so counts of message boxes start at
    // zero.
    QFile::remove(dataFile());
    MessageBox::clearShown();
    readerData_ = std::make_unique<ReaderData>();
    reader_ = new MainWindow(*readerData_, {QStringLiteral("quillory")});
    QVERIFY(startShown(*reader_));
}

void PreferencesTest::cleanup() {
    // Close and delete run first, then the data reset, because the window still refers to
    // readerData_ while it closes.
    if (reader_) {
        reader_->close();
        delete reader_;
        reader_ = nullptr;
        readerData_.reset();
    }
}

// Opens through the tool button and reads the dialog back from the controller, so callers get null
// when no dialog was created and must check it.
SettingsDialog* PreferencesTest::openSettings() {
    named<QToolButton>(*reader_, "settingsButton")->click();
    return part<SettingsController>(*reader_)->dialog();
}

// The shortcut dialog is only reachable from the settings dialog's button, so the settings dialog
// stays open underneath. Callers must cancel both.
ShortcutDialog* PreferencesTest::openShortcuts() {
    SettingsDialog* settings = openSettings();
    if (!settings)
        return nullptr;
    settings->shortcutsButton->click();
    return part<ShortcutController>(*reader_)->dialog();
}

void PreferencesTest::settingsDialog_opensFilledAfterTheToolBarHides() {
    // Stored values are set before opening so the dialog's initial fill can be compared against
    // them.
    Sets& s = readerData_->state.settings;
    s.turningMode = TurningMode::ByPage;
    s.turningInterval = 45;
    s.lineSpacing = 7;
    s.marginLeft = 20;
    s.autoTurning = true;
    // The tool bar is shown first so its hiding on open is observable.
    named<QToolBar>(*reader_, "ToolBar")->show();
    QSignalSpy opening(part<SettingsController>(*reader_), &SettingsController::opening);
    // The check runs when opening is emitted; it proves the signal fires before the controller
    // holds a dialog.
    connect(part<SettingsController>(*reader_), &SettingsController::opening, this,
            [this] { QVERIFY(!part<SettingsController>(*reader_)->dialog()); });

    // The menu item and the tool button open the same dialog.
    action(*reader_, "S1")->trigger();
    SettingsDialog* dialog = part<SettingsController>(*reader_)->dialog();
    QVERIFY(dialog);
    QCOMPARE(opening.count(), 1);
    QVERIFY(!named<QToolBar>(*reader_, "ToolBar")->isVisible());
    QVERIFY(dialog->isModal());
    // A stored interval wins over the type's default.
    QCOMPARE(dialog->turningType->currentIndex(), 1);
    QCOMPARE(dialog->turningInterval->value(), 45);
    QCOMPARE(dialog->intervalLabel->text(), QStringLiteral("时间间隔(秒)："));
    QCOMPARE(dialog->rowSpacing->value(), 7);
    QCOMPARE(dialog->marginLeft->value(), 20);
    // Colour background is the starting choice here, so the picture file field is disabled.
    QVERIFY(dialog->colorBackground->isChecked());
    QVERIFY(!dialog->pictureFile->isEnabled());
    QVERIFY(!dialog->oneInstance->isVisible());
    // Its two buttons open the voice and shortcut dialogs, owned by it.
    dialog->voiceButton->click();
    QVERIFY(part<VoiceSetsController>(*reader_)->dialog());
    // The voice dialog is parented to the settings dialog rather than the main window.
    QCOMPARE(part<VoiceSetsController>(*reader_)->dialog()->parent(), dialog);
    part<VoiceSetsController>(*reader_)->dialog()->close();
    dialog->cancelButton->click();
    // QTRY is used because the controller may drop its dialog only after events are processed.
    QTRY_VERIFY(!part<SettingsController>(*reader_)->dialog());
}

void PreferencesTest::settingsDialog_groupsLeaveNoHoles() {
    SettingsDialog* dialog = openSettings();
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    // Neighbours lie at most the layout's spacing apart.
    const int gap = dialog->layout()->spacing() + 2;
    // The groups side by side, by their left edges, and those across the
    // whole dialog, from the top.
    QMap<int, QList<QRect>> columns;
    QList<QRect> across;
    // Only visible groups placed directly on the dialog count. A group wider than three quarters
    // of the dialog counts as spanning it: in a 600-pixel dialog a 460-pixel group goes to across,
    // a 280-pixel one to the column at its x.
    for (const QGroupBox* box : dialog->findChildren<QGroupBox*>()) {
        if (box->parentWidget() != dialog || !box->isVisible())
            continue;
        (box->width() > dialog->width() * 3 / 4 ? across : columns[box->x()]) << box->geometry();
    }
    const auto byTop = [](const QRect& a, const QRect& b) { return a.top() < b.top(); };
    std::sort(across.begin(), across.end(), byTop);

    // Two columns of groups without gaps, starting and ending on one line.
    QCOMPARE(columns.size(), 2);
    // Within each column, sorted by top, each group must start no more than gap below the previous
    // one's bottom.
    for (QList<QRect>& column : columns) {
        std::sort(column.begin(), column.end(), byTop);
        for (qsizetype i = 1; i < column.size(); ++i)
            QVERIFY2(
                column[i].top() - column[i - 1].bottom() <= gap,
                qPrintable(QStringLiteral("column at %1, group %2").arg(column[i].x()).arg(i)));
    }
    // QMap orders by x, so first() is the left column and last() the right. Both must share a top
    // and a bottom edge.
    QCOMPARE(columns.first().first().top(), columns.last().first().top());
    QCOMPARE(columns.first().last().bottom(), columns.last().last().bottom());
    // Below them the groups across the dialog, then the buttons.
    int above = columns.first().last().bottom();
    for (const QRect& group : across) {
        QVERIFY(group.top() - above <= gap);
        above = group.bottom();
    }
    QVERIFY(dialog->okButton->geometry().top() - above <= gap);
    QCOMPARE(dialog->voiceButton->y(), dialog->okButton->y());
    dialog->cancelButton->click();
    QTRY_VERIFY(!part<SettingsController>(*reader_)->dialog());
}

// The expected interval is the type's default and its unit label. By pixel counts milliseconds; by
// line and by page count seconds.
void PreferencesTest::turningType_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("interval");
    QTest::addColumn<QString>("unit");
    QTest::newRow("by pixel") << 2 << 300 << QStringLiteral("时间间隔(毫秒)：");
    QTest::newRow("by line") << 0 << 3 << QStringLiteral("时间间隔(秒)：");
    QTest::newRow("by page") << 1 << 30 << QStringLiteral("时间间隔(秒)：");
}

void PreferencesTest::turningType() {
    QFETCH(int, type);
    QFETCH(int, interval);
    QFETCH(QString, unit);
    readerData_->state.settings.autoTurning = true;
    // The stored mode is derived as (type+1)%3, so for the by-pixel row (type 2) it is stored
    // value 0. The interval 77 matches no row, so the expected value can only come from the chosen
    // type's default.
    readerData_->state.settings.turningMode = turningModeFromStored((type + 1) % 3);
    readerData_->state.settings.turningInterval = 77;
    SettingsDialog* dialog = openSettings();
    QVERIFY(dialog);
    dialog->turningType->setCurrentIndex(type);
    // QComboBox emits activated only on user interaction, not on setCurrentIndex, so it is emitted
    // by hand to run the dialog's handler.
    emit dialog->turningType->activated(type);
    QCOMPARE(dialog->turningInterval->value(), interval);
    QCOMPARE(dialog->intervalLabel->text(), unit);
    dialog->cancelButton->click();
}

// With auto turning off, the type and interval controls are disabled. Apply still carries their
// values to the view while leaving auto turning off.
void PreferencesTest::turningControls_disabledWithoutAutoTurningButStillApplied() {
    readerData_->state.settings.autoTurning = false;
    SettingsDialog* dialog = openSettings();
    QVERIFY(dialog);
    QVERIFY(!dialog->turningType->isEnabled());
    QVERIFY(!dialog->turningInterval->isEnabled());
    dialog->autoTurning->setChecked(true);
    QVERIFY(dialog->turningType->isEnabled());
    dialog->autoTurning->setChecked(false);
    dialog->turningType->setCurrentIndex(0);
    dialog->turningInterval->setValue(9);
    dialog->applyButton->click();
    // Index 0 maps to ByLine.
    QCOMPARE(part<ReadingView>(*reader_)->turningMode(), TurningMode::ByLine);
    QCOMPARE(part<ReadingView>(*reader_)->turningInterval(), 9);
    QVERIFY(!part<ReadingView>(*reader_)->autoTurning());
    dialog->cancelButton->click();
}

// Apply commits 12 and 5 at once. Cancel afterwards does not roll them back; it only drops the
// later change to 30.
void PreferencesTest::applyThenCancel_keepsTheAppliedValues() {
    SettingsDialog* dialog = openSettings();
    QVERIFY(dialog);
    dialog->rowSpacing->setValue(12);
    dialog->columnSpacing->setValue(5);
    dialog->applyButton->click();
    dialog->rowSpacing->setValue(30); // changed after applying: dropped
    dialog->cancelButton->click();
    QTRY_VERIFY(!part<SettingsController>(*reader_)->dialog());
    QCOMPARE(readerData_->state.settings.lineSpacing, 12);
    QCOMPARE(readerData_->state.settings.letterSpacing, 5);
    QCOMPARE(part<ReadingView>(*reader_)->lineSpacing(), 12);
    QCOMPARE(part<ReadingView>(*reader_)->letterSpacing(), 5);
}

void PreferencesTest::cancel_keepsNothingNotEvenTheChosenFont() {
    // A copy is taken, since the settings are changed in place by later steps.
    const Sets before = readerData_->state.settings;
    SettingsDialog* dialog = openSettings();
    QVERIFY(dialog);
    QFont font(QStringLiteral("黑体"));
    font.setPointSize(20);
    font.setBold(true);
    dialog->setChosenFont(font);
    dialog->setBackgroundColor(Qt::red);
    dialog->marginTop->setValue(50);
    dialog->punctuationRules->setChecked(!before.punctuationRules);
    dialog->cancelButton->click();
    // after is a reference, so after the second, OK'd round it shows the new values.
    const Sets& after = readerData_->state.settings;
    QCOMPARE(after.font.name, before.font.name);
    QCOMPARE(after.font.size, before.font.size);
    QCOMPARE(after.color, before.color);
    QCOMPARE(after.marginTop, before.marginTop);
    QCOMPARE(after.punctuationRules, before.punctuationRules);

    // The same changes with "确定" all arrive.
    dialog = openSettings();
    dialog->setChosenFont(font);
    dialog->setBackgroundColor(Qt::red);
    dialog->marginTop->setValue(50);
    dialog->punctuationRules->setChecked(!before.punctuationRules);
    dialog->okButton->click();
    QTRY_VERIFY(!part<SettingsController>(*reader_)->dialog());
    QCOMPARE(after.font.name, QStringLiteral("黑体"));
    QCOMPARE(after.font.size, 20);
    // Style 1 is what a bold font is stored as.
    QCOMPARE(after.font.style, 1);
    // Qt::red stores as 0x0000FF: the red component sits in the lowest byte.
    QCOMPARE(after.color, 0x0000FF);
    QCOMPARE(after.marginTop, 50);
    QCOMPARE(part<ReadingView>(*reader_)->margins().top(), 50);
    QCOMPARE(after.punctuationRules, !before.punctuationRules);
}

void PreferencesTest::unreadablePicture_isReportedAndTheColourStays() {
    // A file with a picture extension holding one character, so loading it as an image cannot
    // succeed.
    const QString notAPicture = writeText(dir_, QStringLiteral("broken.jpg"), QStringLiteral("x"));
    SettingsDialog* dialog = openSettings();
    QVERIFY(dialog);
    // Choosing the picture background enables the file field and disables the colour button; the
    // two choices exclude each other.
    dialog->pictureBackground->setChecked(true);
    QVERIFY(dialog->pictureFile->isEnabled());
    QVERIFY(!dialog->colorButton->isEnabled());
    // The file name is queued for the next file dialog, so Browse returns it without user input.
    OpenFileDialog::setNextFileName(notAPicture);
    dialog->pictureBrowse->click();
    QCOMPARE(dialog->pictureFile->text(), notAPicture);
    dialog->okButton->click();
    QTRY_VERIFY(!part<SettingsController>(*reader_)->dialog());

    // One error is shown after OK. Picture background is switched off, but the chosen path is
    // still stored so it can be corrected later.
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown().first().text,
             QStringLiteral("背景图片打开失败，请重新设置背景图片！"));
    QVERIFY(!readerData_->state.settings.pictureBackground);
    QCOMPARE(readerData_->state.settings.backgroundFile, notAPicture);
    QVERIFY(!part<ReadingView>(*reader_)->pictureBackground());
}

void PreferencesTest::apply_reachesTimersMarginsAndThePage() {
    // Without a book the page takes the values and nothing is laid out.
    SettingsDialog* dialog = openSettings();
    QVERIFY(dialog);
    // Counts repaints of the page. With no book open, applying must not lay out or paint anything.
    QSignalSpy painted(part<ReadingView>(*reader_), &ReadingView::painted);
    dialog->memoryTrimming->setChecked(true);
    dialog->autoSaveMark->setChecked(true);
    dialog->marginRight->setValue(40);
    dialog->applyButton->click();
    // Memory trimming starts the window's memory timer. Auto-saving the mark shortens the position
    // store's interval to 10000 ms; turning it off restores 30000 ms.
    QVERIFY(part<WindowController>(*reader_)->memoryTimer().isActive());
    QCOMPARE(part<PositionStore>(*reader_)->timer().interval(), 10000);
    QCOMPARE(part<ReadingView>(*reader_)->margins().right(), 40);
    QCOMPARE(painted.count(), 0);
    dialog->memoryTrimming->setChecked(false);
    dialog->autoSaveMark->setChecked(false);
    dialog->okButton->click();
    QVERIFY(!part<WindowController>(*reader_)->memoryTimer().isActive());
    QCOMPARE(part<PositionStore>(*reader_)->timer().interval(), 30000);

    // With a book the page is laid out anew with the new spacing.
    QVERIFY(openBook(*reader_, writeText(dir_, QStringLiteral("book.txt"), bookText())));
    // The line count is taken before the spacing change. At row spacing 40 fewer lines fit, so the
    // count must fall.
    const int linesBefore = int(part<ReadingView>(*reader_)->lineStarts().size());
    dialog = openSettings();
    dialog->rowSpacing->setValue(40);
    // Cleared so that only paints caused by this apply are counted.
    painted.clear();
    dialog->applyButton->click();
    QVERIFY(painted.count() > 0);
    QVERIFY(int(part<ReadingView>(*reader_)->lineStarts().size()) < linesBefore);
    dialog->cancelButton->click();
}

// ---------------------------------------------------------------- shortcuts

void PreferencesTest::typesetting_switchesChangeThePageButNotThePosition() {
    // Paragraphs hard-wrapped at 20 characters, four blank lines after each.
    QString text;
    // Each paragraph is 56 characters: 22 for the indented 18-character line with its "\r\n", 22
    // for the 20-character line, 4 for "晓。\r\n", then 8 for four blank lines.
    for (int p = 0; p < 40; ++p) {
        text += QStringLiteral("\u3000\u3000") + QStringLiteral("春").repeated(18) +
                QStringLiteral("\r\n") + QStringLiteral("眠").repeated(20) +
                QStringLiteral("\r\n晓。\r\n") + QStringLiteral("\r\n").repeated(4);
    }
    QVERIFY(openBook(*reader_, writeText(dir_, QStringLiteral("硬换行.txt"), text)));
    auto* view = part<ReadingView>(*reader_);
    // A new data folder has them all on.
    QVERIFY(view->justified() && view->collapseBlanks() && view->rejoinLines());
    QCOMPARE(view->wrapColumns(), 40);
    // The search from 100 finds the third paragraph's first indent at index 112. Positions are
    // 1-based, hence +1, giving 113.
    const int paragraph = static_cast<int>(text.indexOf(QStringLiteral("\u3000"), 100)) + 1;
    view->setPosition(paragraph);
    // Positions are 1-based, so a line starting at position p begins at index p-1 of the text.
    const auto lineAt = [&](int start) { return text.mid(start - 1, 2); };
    const auto blank = [&](int start) { return lineAt(start) == QStringLiteral("\r\n"); };
    // On: a paragraph is one run of lines, and a run of blank lines one line.
    std::vector<int> starts = view->lineStarts();
    // Pairs are checked until the next start runs past the text. No two neighbouring lines may
    // both be blank, and no line may begin at a '\n', which would split a "\r\n" pair.
    for (size_t k = 1; k + 1 < starts.size() && starts[k + 1] <= text.size(); ++k) {
        QVERIFY2(!(blank(starts[k]) && blank(starts[k + 1])), qPrintable(QString::number(k)));
        QVERIFY(!text.mid(starts[k] - 1, 1).startsWith(QLatin1Char('\n')));
    }

    SettingsDialog* dialog = openSettings();
    QVERIFY(dialog);
    QVERIFY(named<QCheckBox>(*dialog, QStringLiteral("Justify"))->isChecked());
    // The three typesetting switches are found by object name.
    for (const char* name : {"Justify", "CollapseBlanks", "RejoinLines"})
        named<QCheckBox>(*dialog, QString::fromLatin1(name))->setChecked(false);
    dialog->okButton->click();
    QTRY_VERIFY(!part<SettingsController>(*reader_)->dialog());
    QVERIFY(!view->justified() && !view->collapseBlanks() && !view->rejoinLines());
    // Off: every line of the file is a line of the page; the position stays.
    QCOMPARE(view->position(), paragraph);
    starts = view->lineStarts();
    QCOMPARE(starts[1], paragraph + 22);
    QCOMPARE(starts[3], paragraph + 22 + 22 + 4);
    QVERIFY(blank(starts[3]) && blank(starts[4]));
}

void PreferencesTest::newFont_startsThePageAtTheLineHoldingThePosition() {
    // One 1600-character paragraph with no line breaks, so every page line comes from wrapping
    // alone.
    QVERIFY(openBook(*reader_, writeText(dir_, QStringLiteral("长段.txt"),
                                         QStringLiteral("天地玄黄宇宙洪荒").repeated(200))));
    auto* view = part<ReadingView>(*reader_);
    // Five characters past the start of the fourth line, so the position lies inside a line rather
    // than at its start.
    const int inside = view->lineStarts()[3] + 5; // inside the fourth line
    view->setPosition(inside);
    SettingsDialog* dialog = openSettings();
    QVERIFY(dialog);
    QFont font = view->font();
    // A font five points larger puts fewer characters on a line. The page must then start at the
    // new line holding the old position: before it, with the next line starting after it.
    font.setPointSize(font.pointSize() + 5);
    dialog->setChosenFont(font);
    dialog->okButton->click();
    QTRY_VERIFY(!part<SettingsController>(*reader_)->dialog());
    // The page starts where the line that holds the position starts.
    QVERIFY(view->position() < inside);
    QVERIFY(view->lineStarts()[1] > inside);
}

void PreferencesTest::shortcuts_setThenCancelChangesNothing() {
    ShortcutDialog* dialog = openShortcuts();
    QVERIFY(dialog);
    QVERIFY(dialog->parent() == part<SettingsController>(*reader_)->dialog());
    dialog->list->setCurrentRow(1); // 打开文件
    // 0x4000 is the Ctrl bit, as setting 0x4000|'K' shows Ctrl+K. 16463 is 16384+'O' (79), the
    // Ctrl+O checked on the action below.
    QCOMPARE(dialog->editorValue(), quint16(16463));
    dialog->setEditorValue(0x4000 | 'K');
    dialog->setButton->click();
    QVERIFY(dialog->list->item(1)->text().endsWith(QStringLiteral("Ctrl+K")));
    dialog->cancelButton->click();
    QTRY_VERIFY(!part<ShortcutController>(*reader_)->dialog());
    // Cancel discards the line set in the list, so state, action key and table all stay at their
    // defaults.
    QCOMPARE(readerData_->state.shortcuts, ShortcutTable::defaultValues());
    QCOMPARE(action(*reader_, "OpenFile1")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    QCOMPARE(shortcutRows(), 0);
    part<SettingsController>(*reader_)->dialog()->cancelButton->click();
}

void PreferencesTest::shortcuts_okStoresOnlyTheLinesThatWereSet() {
    ShortcutDialog* dialog = openShortcuts();
    QVERIFY(dialog);
    // Next page gets Space; find is set to the key it already has.
    dialog->list->setCurrentRow(6);
    dialog->setEditorValue(0x20);
    dialog->setButton->click();
    dialog->list->setCurrentRow(3);
    dialog->setButton->click();
    // Going elsewhere and back shows the value just set.
    dialog->list->setCurrentRow(0);
    dialog->list->setCurrentRow(6);
    QCOMPARE(dialog->editorValue(), quint16(0x20));
    // Copy loses its key: the line shows the caption alone.
    dialog->list->setCurrentRow(4);
    // Clearing the key edit and setting stores 0, which leaves the action with no shortcut.
    dialog->keyEdit->clear();
    dialog->setButton->click();
    QCOMPARE(dialog->list->item(4)->text().trimmed(), QStringLiteral("复制"));
    dialog->okButton->click();
    QTRY_VERIFY(!part<ShortcutController>(*reader_)->dialog());

    QCOMPARE(action(*reader_, "NextPage1")->shortcut(), QKeySequence(Qt::Key_Space));
    QVERIFY(action(*reader_, "Copy1")->shortcut().isEmpty());
    // Ids are row+1 and only the three set rows appear. Row 3 is stored as 16454, which is
    // 0x4000+'F', its unchanged Ctrl+F; row 4 is stored as 0; row 6 is stored as 32 for Space.
    const QList<Row> rows =
        query(QStringLiteral("select id, ShortCut from shortcutinfo order by id"));
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[0].integer(QStringLiteral("id")), 4);
    QCOMPARE(rows[0].integer(QStringLiteral("ShortCut")), 16454);
    QCOMPARE(rows[1].integer(QStringLiteral("id")), 5);
    QCOMPARE(rows[1].integer(QStringLiteral("ShortCut")), 0);
    QCOMPARE(rows[2].integer(QStringLiteral("id")), 7);
    QCOMPARE(rows[2].integer(QStringLiteral("ShortCut")), 32);

    // Reopened, the dialog starts from the bindings in force.
    SettingsDialog* settings = part<SettingsController>(*reader_)->dialog();
    settings->shortcutsButton->click();
    dialog = part<ShortcutController>(*reader_)->dialog();
    QVERIFY(dialog->list->item(6)->text().endsWith(QStringLiteral("Space")));
    dialog->cancelButton->click();
    settings->cancelButton->click();
}

void PreferencesTest::shortcuts_collisionIsRefusedNamingTheOtherCommand() {
    ShortcutDialog* dialog = openShortcuts();
    QVERIFY(dialog);
    struct Case {
        int row;
        quint16 value;
        QString other;
    };
    // Each value is taken by another command. 16454 is find's Ctrl+F and 16465 (0x4000+'Q') the
    // boss key's. 16433 (0x4000+'1') is a fixed key not in the list, and 0x1B is Escape.
    const QList<Case> cases = {
        {6, 16454, QStringLiteral("查找")},   // another binding's key
        {6, 16465, QStringLiteral("老板键")}, // the boss key's
        {0, 16433, QStringLiteral("书签1")},  // a fixed key
        {7, 0x1B, QStringLiteral("退出全屏")},
    };
    // A refused set shows one message naming the other command's caption, leaves the line text
    // unchanged, and does not mark the row as changed.
    for (const Case& c : cases) {
        MessageBox::clearShown();
        dialog->list->setCurrentRow(c.row);
        const QString lineBefore = dialog->list->item(c.row)->text();
        dialog->setEditorValue(c.value);
        dialog->setButton->click();
        QCOMPARE(MessageBox::shown().size(), 1);
        QVERIFY2(MessageBox::shown().first().text.contains(c.other),
                 qPrintable(MessageBox::shown().first().text));
        QCOMPARE(dialog->list->item(c.row)->text(), lineBefore);
        QVERIFY(!dialog->changed()[c.row]);
    }
    dialog->cancelButton->click();
    part<SettingsController>(*reader_)->dialog()->cancelButton->click();
}

void PreferencesTest::shortcuts_spaceAndEnterFromTheEditorsMenu() {
    ShortcutDialog* dialog = openShortcuts();
    QVERIFY(dialog);
    dialog->list->setCurrentRow(8);
    // The editor menu's first action puts 32 (Space) in the editor, its second 13 (Enter).
    dialog->keyMenu->actions().at(0)->trigger();
    QCOMPARE(dialog->editorValue(), quint16(32));
    dialog->keyMenu->actions().at(1)->trigger();
    QCOMPARE(dialog->editorValue(), quint16(13));
    // Only the editor changed: the line waits for "设置".
    QVERIFY(!dialog->changed()[8]);
    dialog->setButton->click();
    dialog->okButton->click();
    // A value of 13 binds both Return and the keypad's Enter.
    QCOMPARE(action(*reader_, "nextline1")->shortcuts(),
             (QList<QKeySequence>{QKeySequence(Qt::Key_Return),
                                  QKeySequence(Qt::KeypadModifier | Qt::Key_Enter)}));
    part<SettingsController>(*reader_)->dialog()->cancelButton->click();
}

void PreferencesTest::shortcuts_bossKeyLineSaysWhenTheDesktopHasNoGlobalKeys() {
    // Offscreen there are no global keys.
    ShortcutDialog* dialog = openShortcuts();
    QVERIFY(dialog);
    QVERIFY(dialog->list->item(0)->text().startsWith(ShortcutTable::listLine(1, 16465)));
    QVERIFY(dialog->list->item(0)->text().contains(QStringLiteral("不允许全局快捷键")));
    QVERIFY(!dialog->list->item(1)->text().contains(QStringLiteral("全局")));
    dialog->cancelButton->click();
    part<SettingsController>(*reader_)->dialog()->cancelButton->click();
}

QUILLORY_TEST_MAIN(PreferencesTest)
#include "tst_preferences.moc"
