#pragma once

#include "platform/ShortcutTable.h"

#include <QDialog>

class QKeySequenceEdit;
class QListWidget;
class QMenu;
class QPushButton;

// The shortcut dialog ("快捷键"): the eighteen bindings as list lines, a key
// editor for one combination (Backspace, Delete or its clear button empty
// it, for no shortcut), and "设置" to give the selected line the editor's
// key. Nothing takes effect before "确定", which hands over all
// eighteen values and which ids were set.
class ShortcutDialog : public QDialog {
    Q_OBJECT
public:
    // `live` are the bindings in force. Without global keys on this desktop
    // the boss key's line says so.
    ShortcutDialog(const ShortcutTable::Values& live, bool globalKeysAvailable,
                   QWidget* parent = nullptr);

    // The value in the editor: its first combination as a shortcut value.
    quint16 editorValue() const;
    void setEditorValue(quint16 value);
    const ShortcutTable::Values& pending() const { return pending_; }
    const std::array<bool, ShortcutTable::BindingCount>& changed() const { return changed_; }

    QListWidget* list = nullptr;
    QKeySequenceEdit* keyEdit = nullptr;
    QMenu* keyMenu = nullptr; // "空格", "回车"
    QPushButton* setButton = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;

signals:
    // "确定": every value, and the ids whose "设置" was pressed.
    void bindingsAccepted(const ShortcutTable::Values& values,
                          const std::array<bool, ShortcutTable::BindingCount>& changed);

public slots:
    // "设置": the selected line takes the editor's value, unless another
    // binding or a fixed key has it already (the reader is told which).
    void setSelected();
    void acceptBindings();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showSelected();
    QString lineText(int id) const;
    void keepFirstCombination();

    ShortcutTable::Values pending_;
    std::array<bool, ShortcutTable::BindingCount> changed_{};
    bool globalKeys_ = false;
};
