#pragma once

#include "navigation/RegularExpression.h"

#include <QStringView>

// What the headings a pattern found say about a book's chapters: their
// numbers, how much they look like the book's sequence of chapters, and the
// list of contents some books carry at their head.
namespace HeadingSequence {

// The number of a heading that starts with 第 (第十二回, 第012回, 第１２回,
// 第一二回 and 第 十二 回 are all 12); -1 when it has none (楔子, a line
// that only mentions 第).
int chapterNumber(QStringView heading);

// How much the matches look like the chapters of a book of `textLength`
// characters: headings whose numbers step up by one from the heading before,
// weighed by how far through the book they reach, less the matches that take
// no part in such a step. Zero or less when they look like none.
double score(const MatchList& found, int textLength);

// A run of matches, by index.
struct Range {
    int first = 0;
    int count = 0;
    bool isEmpty() const { return count == 0; }
};

// The list of contents at the head of the book: a dense run of numbered
// headings that the body's headings then run through again from the same
// first number. Empty when the headings run through once.
Range leadingContents(const MatchList& found);

} // namespace HeadingSequence
