#include "navigation/TextFinder.h"

#include <utility>

void TextFinder::Reset() {
    machs_.clear();
    Count_ = 0;
    Findpos_ = -1;
}

void TextFinder::SetMatches(TMatchCollection matches) {
    machs_ = std::move(matches);
    Count_ = machs_.Count();
    Findpos_ = -1;
}

TextFinder::Step TextFinder::FindStep(bool forward, int pos, bool fromStart) {
    // The current match is the last one that starts before the page: a match
    // at the page's first character counts as current. Recomputed on every
    // step, so that paging between two steps is honoured.
    Findpos_ = -1;
    while (Findpos_ < Count_ - 1 && machs_.FirstIndex(Findpos_ + 1) < pos)
        ++Findpos_;
    if (fromStart)
        Findpos_ = -1;

    Step step;
    if (Count_ == 0) {
        step.notFound = true;
        return step;
    }
    if (forward) {
        if (Findpos_ < Count_ - 1) {
            ++Findpos_;
            step.newPos = machs_.FirstIndex(Findpos_) + 1;
            step.status = machs_.Value(Findpos_);
        } else {
            step.status = QStringLiteral("已经搜索到文章最后");
        }
    } else {
        if (Findpos_ > 0) {
            --Findpos_;
            step.newPos = machs_.FirstIndex(Findpos_) + 1;
        } else {
            step.status = QStringLiteral("已经搜索到文章开头");
        }
    }
    return step;
}
