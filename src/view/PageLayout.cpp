#include "view/PageLayout.h"

#include <algorithm>

PageLayout::PageLayout(const PageMetrics& metrics, const PageGeometry& geometry)
    : m_(metrics), g_(geometry) {
    pitch_ = std::max(1, m_.lineHeight + g_.rows);
    const int room = g_.height - g_.margins.top() - g_.margins.bottom();
    fullLines_ = std::max(0, room / pitch_);
}

void PageLayout::countLines(QString& text, int pos, std::vector<int>& starts) const {
    const int length = static_cast<int>(text.size());
    const int n = fullLines_ + 2;
    pos = std::clamp(pos, 1, std::max(1, length));
    starts.assign(static_cast<size_t>(n), length + 1);
    if (length == 0)
        return;
    starts[0] = pos;
    const int room = g_.width - g_.margins.left() - g_.margins.right();
    const char16_t* u = reinterpret_cast<const char16_t*>(text.constData()) - 1; // 1-based
    int x = 1;
    int k = 0;
    int i = pos;
    while (i <= length) {
        const int w = unitWidth(u[i]);
        x += w;
        const int d = i == length ? w : unitWidth(u[i + 1]);
        char16_t c = u[i];
        if (c < 32 && c != 13) {
            text[i - 1] = QChar(u' ');
            u = reinterpret_cast<const char16_t*>(text.constData()) - 1;
            c = u' ';
        }
        if (c == 13 || x > room - d) {
            x = 1;
            ++k;
            starts[static_cast<size_t>(k)] = i + 1;
        }
        if (k >= n - 1)
            break;
        ++i;
    }
    if (i > length) {
        for (int j = k + 1; j < n; ++j)
            starts[static_cast<size_t>(j)] = length + 1;
    }
}

bool PageLayout::scanBack(const QString& text, int pos, int num, int correctY,
                          std::vector<int>& starts) const {
    starts.clear();
    if (text.isEmpty() || pos <= 0)
        return false;
    const char16_t* u = reinterpret_cast<const char16_t*>(text.constData()) - 1; // 1-based
    int row = correctY + 1;
    int x = 1;
    for (int j = pos - 1; j >= 0; --j) {
        // Position 0 stands for the beginning of the text and always closes.
        const char16_t c = j > 0 ? u[j] : 0;
        const int w = j > 0 ? unitWidth(c) : 0;
        x += w;
        if (w > g_.width - 1 - x || (c == 13 && j != pos - 1) || j == 0) {
            x = 1;
            starts.push_back(c == 13 ? j + 1 : j);
            if (num > 0 && static_cast<int>(starts.size()) == num)
                return false;
            row += pitch_;
        }
        if (row > g_.height)
            return true;
    }
    return false;
}

int PageLayout::preLineTarget(const QString& text, int pos, int num, int correctY,
                              std::vector<int>& starts) const {
    if (num <= 0)
        return pos;
    scanBack(text, pos, num, correctY, starts);
    if (static_cast<int>(starts.size()) == num)
        return starts.back();
    return 1;
}

int PageLayout::prePageTarget(const QString& text, int pos, int correctY,
                              std::vector<int>& starts) const {
    const bool full = scanBack(text, pos, 0, correctY, starts);
    const size_t n = starts.size();
    if (!full || n <= 1)
        return 1;
    return starts[n - 2];
}

QString PageLayout::trimmedForDrawing(QString line) {
    if (line.size() < 2)
        return line;
    if (line.front().unicode() <= 32)
        line.remove(0, 1);
    if (line.back().unicode() <= 32)
        line.chop(1);
    return line;
}
