#pragma once

#include <QObject>

class Database;
class QWidget;

// The two upkeep commands of data.dat: rebuilding it from scratch (after the
// reader has agreed to lose every book record, position, bookmark and history
// entry) and compacting it.
class DatabaseUpkeep : public QObject {
    Q_OBJECT
public:
    DatabaseUpkeep(Database& db, QWidget& window, QObject* parent = nullptr);

    static QString rebuildQuestionText();

public slots:
    void rebuild();
    void compact();

private:
    Database& db_;
    QWidget& window_;
};
