#pragma once

#include "navigation/TRegExp.h"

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
    void Reset();
    // No matches are kept: the next step needs a search first.
    bool NeedsSearch() const { return Count_ == 0; }
    // Keeps the matches of a search; no match is current yet.
    void SetMatches(TMatchCollection matches);

    // One step from the page that starts at `pos` (1-based). `fromStart` is
    // the one-shot "从文章开头处搜索": a forward step then goes to the first
    // match.
    Step FindStep(bool forward, int pos, bool fromStart);

    int Count() const { return Count_; }
    int Findpos() const { return Findpos_; }
    const TMatchCollection& Matches() const { return machs_; }

private:
    TMatchCollection machs_;
    int Findpos_ = -1;
    int Count_ = 0;
};
