/*
 * Builds the shortcut editor dialog: one fixed-pitch list line per binding, a key editor, a "设置"
 * button, and "确定" and "取消". The dialog works on its own copy of the bindings (pending_).
 * Selecting a row loads that row's value into the editor. The key filter keeps the editor to one
 * combination in the form it will be stored. "设置" rejects a value another binding already holds,
 * otherwise writes it to the row and flags the row as changed. "确定" emits every pending value with
 * those flags and then closes. "取消" closes without emitting anything.
 */
#include "dialogs/ShortcutDialog.h"

#include "platform/MessageBox.h"
#include "platform/ShortcutValue.h"

#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequenceEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

// pending_ is a value member, so it starts as a copy of `live`, and the live table is never
// touched. changed_ starts with every flag false.
ShortcutDialog::ShortcutDialog(const ShortcutTable::Values& live, bool globalKeysAvailable,
                               QWidget* parent)
    : QDialog(parent), pending_(live), globalKeys_(globalKeysAvailable) {
    setObjectName(QStringLiteral("TSetShortCut"));
    setWindowTitle(QStringLiteral("快捷键"));
    // CustomizeWindowHint with only WindowTitleHint turns off the default title-bar buttons and
    // keeps the title, and the size hint keeps the frame from offering a resize.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint);

    auto* listBox = new QGroupBox(QStringLiteral("快捷键列表"), this);
    listBox->setObjectName(QStringLiteral("listGroup"));
    list = new QListWidget(listBox);
    list->setObjectName(QStringLiteral("ListBox1"));
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // The lines are padded by columns: a fixed-pitch font keeps them aligned.
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    list->setFont(fixed);
    // Ids run from 1 to BindingCount and row r shows id r + 1, so lineText reads pending_[id - 1].
    for (int id = 1; id <= ShortcutTable::BindingCount; ++id)
        list->addItem(lineText(id));
    const QFontMetrics metrics(fixed);
    // The list is made wide enough for 46 character cells plus 30 px; with an 8 px 'M' that is 8 *
    // 46 + 30 = 398 px.
    list->setMinimumWidth(metrics.horizontalAdvance(QLatin1Char('M')) * 46 + 30);
    // The height fits every line without scrolling, plus 8 px.
    list->setMinimumHeight(metrics.height() * ShortcutTable::BindingCount + 8);
    auto* listLayout = new QVBoxLayout(listBox);
    listLayout->addWidget(list);

    auto* editBox = new QGroupBox(QStringLiteral("设置"), this);
    editBox->setObjectName(QStringLiteral("editGroup"));
    keyEdit = new QKeySequenceEdit(editBox);
    keyEdit->setObjectName(QStringLiteral("HotKey1"));
    keyEdit->setClearButtonEnabled(true);
    keyEdit->setToolTip(QStringLiteral("按下组合键；退格或删除键清空，即不设快捷键"));
    // Backspace and Delete clear the key; Esc is not a key to bind.
    keyEdit->installEventFilter(this);
    // Key events can go to the editor's inner line edit rather than the editor itself, so the
    // filter watches both.
    if (auto* line = keyEdit->findChild<QLineEdit*>())
        line->installEventFilter(this);
    setButton = new QPushButton(QStringLiteral("设置"), editBox);
    setButton->setObjectName(QStringLiteral("setButton"));
    // No button is auto-default, so Enter never clicks a button on its own.
    setButton->setAutoDefault(false);
    auto* editLayout = new QHBoxLayout(editBox);
    editLayout->addWidget(keyEdit, 1);
    editLayout->addWidget(setButton);

    // Space and Enter are hard to give a key editor by pressing them: the
    // editor's menu offers both.
    keyMenu = new QMenu(this);
    keyMenu->setObjectName(QStringLiteral("PopupMenu1"));
    QAction* space = keyMenu->addAction(QStringLiteral("空格"));
    space->setObjectName(QStringLiteral("spaceAction"));
    QAction* enter = keyMenu->addAction(QStringLiteral("回车"));
    enter->setObjectName(QStringLiteral("enterAction"));
    // The menu actions write their value straight into the editor and so skip the key filter.
    connect(space, &QAction::triggered, this, [this] { setEditorValue(0x20); });
    connect(enter, &QAction::triggered, this, [this] { setEditorValue(0x0D); });
    // The custom menu is set on both the editor and its inner line edit, so a right-click on
    // either shows keyMenu at the point clicked, mapped from the widget that received the click.
    QList<QWidget*> editorParts{keyEdit};
    if (auto* line = keyEdit->findChild<QLineEdit*>())
        editorParts << line;
    for (QWidget* part : editorParts) {
        part->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(part, &QWidget::customContextMenuRequested, this,
                [this, part](const QPoint& at) { keyMenu->popup(part->mapToGlobal(at)); });
    }

    okButton = new QPushButton(QStringLiteral("确定"), this);
    okButton->setObjectName(QStringLiteral("okButton"));
    okButton->setAutoDefault(false);
    cancelButton = new QPushButton(QStringLiteral("取消"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);

    auto* column = new QVBoxLayout(this);
    column->addWidget(listBox, 1);
    column->addWidget(editBox);
    column->addLayout(buttons);
    // With SetFixedSize the dialog takes its layout's size hint and cannot be resized.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    connect(list, &QListWidget::currentRowChanged, this, &ShortcutDialog::showSelected);
    connect(keyEdit, &QKeySequenceEdit::keySequenceChanged, this,
            &ShortcutDialog::keepFirstCombination);
    connect(setButton, &QPushButton::clicked, this, &ShortcutDialog::setSelected);
    connect(okButton, &QPushButton::clicked, this, &ShortcutDialog::acceptBindings);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    // setCurrentRow emits currentRowChanged only when the row actually changes, so showSelected is
    // also called directly to fill the editor in every case.
    list->setCurrentRow(0);
    showSelected();
}

quint16 ShortcutDialog::editorValue() const {
    return ShortcutValue::fromSequence(keyEdit->keySequence());
}

void ShortcutDialog::setEditorValue(quint16 value) {
    keyEdit->setKeySequence(ShortcutValue::toSequence(value));
}

// id is 1-based, and only the first line carries the note about global keys being unavailable.
QString ShortcutDialog::lineText(int id) const {
    QString line = ShortcutTable::listLine(id, pending_[id - 1]);
    if (id == 1 && !globalKeys_)
        line += QStringLiteral("  （当前桌面不允许全局快捷键，老板键不起作用）");
    return line;
}

void ShortcutDialog::showSelected() {
    // currentRow is -1 when nothing is selected; the editor then keeps what it holds.
    const int row = list->currentRow();
    if (row >= 0 && row < ShortcutTable::BindingCount)
        setEditorValue(pending_[row]);
}

void ShortcutDialog::keepFirstCombination() {
    // The editor shows what "设置" will store: the first combination, a
    // symbol typed with Shift as its key with Shift ("!" is Shift+1).
    const QKeySequence sequence = keyEdit->keySequence();
    // A cleared editor is left empty, which stands for "no shortcut".
    if (sequence.isEmpty())
        return;
    const quint16 value = ShortcutValue::fromSequence(sequence);
    // When fromSequence yields 0, the editor keeps only the first combination, sequence[0], and
    // drops any later ones.
    const QKeySequence stored =
        value ? ShortcutValue::toSequence(value) : QKeySequence(sequence[0]);
    // setKeySequence emits keySequenceChanged again and re-enters this slot; on that second pass
    // the sequences are equal, so the recursion stops.
    if (stored != sequence)
        keyEdit->setKeySequence(stored);
}

bool ShortcutDialog::eventFilter(QObject* watched, QEvent* event) {
    // The editor takes one combination, as "设置" will store it: a symbol
    // typed with Shift becomes its key with Shift ("!" is Shift+1).
    // Backspace and Delete clear it, for no shortcut; Esc is no key to bind.
    const QEvent::Type type = event->type();
    // Only key presses and shortcut overrides are handled here; every other event goes on
    // unchanged.
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Modifier-only presses pass through so the editor can show the modifiers that are held.
    switch (key->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_AltGr:
    case Qt::Key_unknown:
        return QDialog::eventFilter(watched, event); // the editor shows them held
    default:
        break;
    }
    event->accept();
    // Accepting and consuming the ShortcutOverride keeps application shortcuts from firing while a
    // key is typed. Auto-repeats are dropped, so holding a key does not set it again.
    if (type == QEvent::ShortcutOverride || key->isAutoRepeat())
        return true;
    // The keypad modifier is masked out, so a numpad Delete still counts as a plain Delete.
    const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete)) {
        keyEdit->clear();
        return true;
    }
    if (plain && key->key() == Qt::Key_Escape)
        return true;
    // A combination that converts to 0 is swallowed and the editor keeps its previous value. Every
    // other press is consumed too, so the editor never records keys on its own.
    const quint16 value = ShortcutValue::fromSequence(QKeySequence(key->keyCombination()));
    if (value != 0)
        keyEdit->setKeySequence(ShortcutValue::toSequence(value));
    return true;
}

void ShortcutDialog::setSelected() {
    const int row = list->currentRow();
    if (row < 0 || row >= ShortcutTable::BindingCount)
        return;
    const int id = row + 1;
    const quint16 value = editorValue();
    // The collision check runs against pending_, so changes made earlier in this dialog but not
    // yet accepted also count.
    if (const auto other = ShortcutTable::collision(pending_, id, value)) {
        MessageBox::error(this, QStringLiteral("%1 已经是“%2”的快捷键，请换一个组合键。")
                                    .arg(ShortcutValue::text(value), *other));
        return;
    }
    pending_[row] = value;
    // The flag marks that "设置" succeeded on this row, even when the value equals the old one.
    changed_[row] = true;
    list->item(row)->setText(lineText(id));
}

void ShortcutDialog::acceptBindings() {
    // The signal goes out before accept(), while the dialog is still open.
    emit bindingsAccepted(pending_, changed_);
    accept();
}
