#include "app/SkinSelectors.h"

#include <QRegularExpression>
#include <QStringList>

namespace SkinSelectors {

namespace {

// The id selector of a widget's old object name, the class of the window
// that holds it (empty for the main window's own parts, whose new names occur
// nowhere else) and the id selector of its name now. Actions are not listed:
// a style sheet cannot select them.
struct Renamed {
    const char* old;
    const char* window;
    const char* current;
};

constexpr Renamed kRenamed[] = {
    // The main window.
    {"#bsSkinMenuSpeedButton1", "", "#openButton"},
    {"#bsSkinSpeedButton4", "", "#catalogueButton"},
    {"#bsSkinSpeedButton1", "", "#marksWindowButton"},
    {"#bsSkinSpeedButton2", "", "#settingsButton"},
    {"#bsSkinMenuSpeedButton2", "", "#helpButton"},
    {"#bsSkinSpeedButton3", "", "#exitButton"},
    {"#bsSkinStatusBar1", "", "#statusBar"},
    {"#bsSkinEdit1", "", "#jumpBox"},
    {"#N9", "", "#voiceMenu"},
    {"#Tsetting", "", "#settingsDialog"},
    // The find bar and the marks window.
    {"#bsSkinButton1", "FindBar", "#closeButton"},
    {"#bsSkinPopupMenu1", "MarksWindow", "#contextMenu"},
    // "提取目录".
    {"#bsSkinRadioGroup1", "ContentsDialog", "#keyGroup"},
    {"#bsSkinButton1", "ContentsDialog", "#addButton"},
    {"#bsSkinButton2", "ContentsDialog", "#closeButton"},
    {"#bsSkinButton3", "ContentsDialog", "#deleteButton"},
    // "设置".
    {"#bsSkinGroupBox1", "SettingsDialog", "#lookGroup"},
    {"#bsSkinButton1", "SettingsDialog", "#fontButton"},
    {"#bsSkinGroupBox3", "SettingsDialog", "#otherGroup"},
    {"#bsSkinLabel3", "SettingsDialog", "#rowSpacingCaption"},
    {"#bsSkinLabel4", "SettingsDialog", "#columnSpacingCaption"},
    {"#bsSkinStdLabel1", "SettingsDialog", "#reminderHoursCaption"},
    {"#bsSkinGroupBox2", "SettingsDialog", "#turningGroup"},
    {"#bsSkinLabel1", "SettingsDialog", "#turningTypeCaption"},
    {"#bsSkinGroupBox4", "SettingsDialog", "#marginsGroup"},
    {"#bsSkinButton5", "SettingsDialog", "#shortcutsButton"},
    {"#bsSkinButton2", "SettingsDialog", "#applyButton"},
    {"#bsSkinButton3", "SettingsDialog", "#okButton"},
    {"#bsSkinButton4", "SettingsDialog", "#cancelButton"},
    // "快捷键".
    {"#bsSkinGroupBox1", "ShortcutDialog", "#listGroup"},
    {"#bsSkinGroupBox2", "ShortcutDialog", "#editGroup"},
    {"#bsSkinButton1", "ShortcutDialog", "#setButton"},
    {"#bsSkinButton2", "ShortcutDialog", "#okButton"},
    {"#bsSkinButton3", "ShortcutDialog", "#cancelButton"},
    // "复制".
    {"#bsSkinScrollBar1", "CopyDialog", "#memoScrollBar"},
    {"#bsSkinPanel1", "CopyDialog", "#buttonPanel"},
    {"#bsSkinButton1", "CopyDialog", "#copyAndCloseButton"},
    // "语音设置".
    {"#bsSkinGroupBox1", "VoiceDialog", "#engineBox"},
    {"#bsSkinPanel1", "VoiceDialog", "#infoPanel"},
    {"#bsSkinStdLabel1", "VoiceDialog", "#rateCaption"},
    {"#bsSkinStdLabel2", "VoiceDialog", "#volumeCaption"},
    // "关于".
    {"#bsSkinLinkLabel1", "AboutDialog", "#emailLink"},
    {"#bsSkinLinkLabel2", "AboutDialog", "#chatLink"},
    {"#bsSkinLinkLabel3", "AboutDialog", "#webSiteLink"},
    // "添加记录".
    {"#bsSkinStdLabel1", "AddBookDialog", "#fileNameCaption"},
    {"#bsSkinStdLabel2", "AddBookDialog", "#authorCaption"},
    {"#bsSkinStdLabel3", "AddBookDialog", "#wordCountCaption"},
};

// An old id selector, not followed by more of a name.
const QRegularExpression& oldIdSelector() {
    static const QRegularExpression pattern = [] {
        QStringList ids;
        for (const Renamed& r : kRenamed) {
            if (!ids.contains(QLatin1String(r.old)))
                ids << QLatin1String(r.old);
        }
        return QRegularExpression(QStringLiteral("(%1)(?![A-Za-z0-9_-])").arg(ids.join(u'|')));
    }();
    return pattern;
}

// Whether `before`, the text of a (trimmed) selector ahead of an id, is
// within the selector's first compound part: no ancestor is named.
bool namesNoAncestor(const QString& before) {
    for (const QChar c : before) {
        if (c.isSpace() || c == u'>' || c == u'+' || c == u'~')
            return false;
    }
    return true;
}

// The selectors one selector (trimmed) stands for once its old names are
// replaced.
QStringList expanded(const QString& selector) {
    const QRegularExpressionMatch found = oldIdSelector().match(selector);
    if (!found.hasMatch())
        return {selector};
    const QString before = selector.left(found.capturedStart());
    const QString after = selector.mid(found.capturedEnd());
    QStringList result;
    for (const Renamed& r : kRenamed) {
        if (found.captured(1) != QLatin1String(r.old))
            continue;
        QString renamed = before + QLatin1String(r.current) + after;
        if (*r.window && namesNoAncestor(before))
            renamed.prepend(QLatin1String(r.window) + u' ');
        result << expanded(renamed);
    }
    return result;
}

// Splits a selector list at its commas, those outside quotes, brackets and
// comments; the parts keep their blanks.
QStringList selectorParts(const QString& list) {
    QStringList parts;
    qsizetype start = 0;
    int nesting = 0;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QChar c = list.at(i);
        if (c == u'/' && i + 1 < list.size() && list.at(i + 1) == u'*') {
            const qsizetype end = list.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? list.size() : end + 1;
        } else if (c == u'"' || c == u'\'') {
            const qsizetype end = list.indexOf(c, i + 1);
            i = end < 0 ? list.size() : end;
        } else if (c == u'[' || c == u'(') {
            ++nesting;
        } else if ((c == u']' || c == u')') && nesting > 0) {
            --nesting;
        } else if (c == u',' && nesting == 0) {
            parts << list.mid(start, i - start);
            start = i + 1;
        }
    }
    parts << list.mid(start);
    return parts;
}

// `text` with its comments blanked out, of the same length.
QString withoutComments(QString text) {
    for (qsizetype i = text.indexOf(QLatin1String("/*")); i >= 0;
         i = text.indexOf(QLatin1String("/*"), i)) {
        const qsizetype end = text.indexOf(QLatin1String("*/"), i + 2);
        const qsizetype stop = end < 0 ? text.size() : end + 2;
        text.replace(i, stop - i, QString(stop - i, u' '));
        i = stop;
    }
    return text;
}

QString renamedList(const QString& list) {
    if (!list.contains(oldIdSelector()))
        return list;
    QStringList parts = selectorParts(list);
    for (QString& part : parts) {
        // A comment before or after the selector stays beside it, once.
        const QString bare = withoutComments(part);
        qsizetype from = 0;
        qsizetype to = bare.size();
        while (from < to && bare.at(from).isSpace())
            ++from;
        while (to > from && bare.at(to - 1).isSpace())
            --to;
        const QString selector = part.mid(from, to - from);
        if (!selector.contains(oldIdSelector()))
            continue;
        part = part.left(from) + expanded(selector).join(QLatin1String(", ")) + part.mid(to);
    }
    return parts.join(u',');
}

} // namespace

QString withCurrentNames(const QString& sheet) {
    if (!sheet.contains(oldIdSelector()))
        return sheet;
    // The selector lists are the text between one rule's "}" and the next
    // rule's "{"; comments and quoted text are passed over.
    QString result;
    qsizetype listStart = 0;
    int depth = 0;
    const qsizetype n = sheet.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sheet.at(i);
        if (c == u'/' && i + 1 < n && sheet.at(i + 1) == u'*') {
            const qsizetype end = sheet.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 1;
        } else if (c == u'"' || c == u'\'') {
            const qsizetype end = sheet.indexOf(c, i + 1);
            i = end < 0 ? n : end;
        } else if (c == u'{') {
            if (depth++ == 0) {
                result += renamedList(sheet.mid(listStart, i - listStart));
                listStart = i;
            }
        } else if (c == u'}' && depth > 0) {
            if (--depth == 0) {
                result += QStringView(sheet).mid(listStart, i + 1 - listStart);
                listStart = i + 1;
            }
        }
    }
    result += QStringView(sheet).mid(listStart);
    return result;
}

} // namespace SkinSelectors
