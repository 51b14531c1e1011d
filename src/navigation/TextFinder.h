#pragma once

#include "navigation/RegularExpression.h"

#include <QString>

// The find state of the find bar: the matches of the last search and the
// current one among them. The matches are computed once per search text;
// each step only walks them from the start to the view's position.
class TextFinder {
public:
    // What a step did: where the view goes (0 when it stays), what the status
    // line shows (empty when it keeps its text), and whether the reader is
    // told that nothing was found.
    struct Step {
        int newPos = 0;
        QString status;
        bool notFound = false;
    };

    // No matches are kept; the next step searches anew.
    void reset();
    // No matches are kept: the next step needs a search first.
    bool needsSearch() const { return count_ == 0; }
    // Keeps the matches of a search; no match is current yet.
    void setMatches(MatchList matches);

    // One step from the page that starts at `pos` (1-based). `fromStart` is
    // the one-shot "从文章开头处搜索": a forward step then goes to the first
    // match.
    Step findStep(bool forward, int pos, bool fromStart);

    int count() const { return count_; }
    int currentIndex() const { return currentIndex_; }
    const MatchList& matches() const { return matches_; }

private:
    MatchList matches_;
    int currentIndex_ = -1;
    int count_ = 0;
};
