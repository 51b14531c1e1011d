#include "navigation/TextFinder.h"

#include <utility>

void TextFinder::reset() {
    matches_.clear();
    count_ = 0;
    currentIndex_ = -1;
}

void TextFinder::setMatches(MatchList matches) {
    matches_ = std::move(matches);
    count_ = matches_.count();
    currentIndex_ = -1;
}

TextFinder::Step TextFinder::findStep(bool forward, int pos, bool fromStart) {
    // The current match is the last one that starts before the page: a match
    // at the page's first character counts as current. Recomputed on every
    // step, so that paging between two steps is honoured.
    currentIndex_ = -1;
    while (currentIndex_ < count_ - 1 && matches_.firstIndex(currentIndex_ + 1) < pos)
        ++currentIndex_;
    if (fromStart)
        currentIndex_ = -1;

    Step step;
    if (count_ == 0) {
        step.notFound = true;
        return step;
    }
    if (forward) {
        if (currentIndex_ < count_ - 1) {
            ++currentIndex_;
            step.newPos = matches_.firstIndex(currentIndex_) + 1;
            step.status = matches_.value(currentIndex_);
        } else {
            step.status = QStringLiteral("已经搜索到文章最后");
        }
    } else {
        if (currentIndex_ > 0) {
            --currentIndex_;
            step.newPos = matches_.firstIndex(currentIndex_) + 1;
        } else {
            step.status = QStringLiteral("已经搜索到文章开头");
        }
    }
    return step;
}
