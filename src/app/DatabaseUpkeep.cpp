#include "app/DatabaseUpkeep.h"

#include "platform/MessageBox.h"
#include "storage/Database.h"
#include "storage/Schema.h"

DatabaseUpkeep::DatabaseUpkeep(Database& db, QWidget& window, QObject* parent)
    : QObject(parent), db_(db), window_(window) {}

QString DatabaseUpkeep::rebuildQuestionText() {
    return QStringLiteral("重建数据库将删除全部书籍记录、阅读位置、书签和历史记录，且无法恢复。"
                          "\n确定要重建数据库吗？");
}

void DatabaseUpkeep::rebuild() {
    if (!MessageBox::question(&window_, rebuildQuestionText(), QString(), MessageBox::Default::No))
        return;
    // On a failure the connection keeps its path: the next statement opens
    // the file again, so that closing still stores the settings.
    const DbResult<bool> rebuilt = Schema::rebuild(db_);
    const bool done = rebuilt.ok() && rebuilt.value();
    const QString detail = rebuilt.ok() ? QString() : rebuilt.error().readerText();
    if (done)
        MessageBox::information(&window_, QStringLiteral("重建数据库完成！"));
    else
        MessageBox::error(&window_, detail.isEmpty()
                                        ? QStringLiteral("重建数据库失败！")
                                        : QStringLiteral("重建数据库失败！\n") + detail);
}

void DatabaseUpkeep::compact() {
    if (const DbResult<> compacted = Schema::compact(db_); !compacted.ok()) {
        MessageBox::error(&window_,
                          QStringLiteral("压缩数据库失败！\n") + compacted.error().readerText());
        return;
    }
    MessageBox::information(&window_, QStringLiteral("压缩数据库完成！"));
}
