// The least a Qt 6 Widgets reader of this kind holds: a main window with
// menus, a tool bar of the style's icons and a status bar, a book's whole
// text as UTF-16, and a page of it drawn in the reader's first-run font, the
// next page drawn once too, as the reader prepares it. Nothing else: no
// database, no settings, no plug-ins, no network. Its peak resident memory is
// the floor under the reader's; bench/peer_memory.sh runs it beside the
// reader and FBReader.
//   bench_lean_window BOOK      (runs until it is closed)
#include "documents/DocumentReader.h"

#include <QApplication>
#include <QImage>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <cstdio>

namespace {

class Page : public QWidget {
public:
    explicit Page(QString text) : text_(std::move(text)) {}
    // Where the page starts: a third of the way in.
    qsizetype from() const { return text_.size() / 3; }
    void draw(QPainter& p, qsizetype start) const {
        QFont font(QStringLiteral("Noto Serif CJK SC"));
        font.setPointSize(17);
        p.setFont(font);
        p.drawText(rect().adjusted(40, 30, -40, -30), Qt::TextWordWrap, text_.mid(start, 600));
    }
    void drawNextOnce() {
        QImage scratch(size(), QImage::Format_RGB32);
        QPainter p(&scratch);
        draw(p, from() + 600);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(0xF6, 0xF1, 0xE7));
        draw(p, from());
    }

private:
    QString text_;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s BOOK\n", argv[0]);
        return 2;
    }
    DocumentReader::Result book = DocumentReader::read(QString::fromLocal8Bit(argv[1]));
    if (book.status != DocumentReader::Status::Ok) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    QMainWindow window;
    auto* page = new Page(std::move(book.text));
    window.setCentralWidget(page);
    for (const char* title :
         {"文件(&F)", "编辑(&E)", "查看(&V)", "书签(&B)", "工具(&T)", "帮助(&H)"})
        window.menuBar()
            ->addMenu(QString::fromUtf8(title))
            ->addAction(QStringLiteral("打开(&O)..."));
    QToolBar* bar = window.addToolBar(QStringLiteral("tools"));
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    for (int i = 0; i < 8; ++i) {
        const auto icon = static_cast<QStyle::StandardPixmap>(QStyle::SP_DirOpenIcon + i);
        bar->addAction(window.style()->standardIcon(icon), QStringLiteral("打开"));
    }
    window.statusBar()->showMessage(QStringLiteral("第 1 页"));
    window.resize(1000, 760);
    window.show();
    QTimer::singleShot(0, page, [page] { page->drawNextOnce(); });
    return app.exec();
}
