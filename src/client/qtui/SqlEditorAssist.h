// The SQL helpers of an editing box: highlighting of keywords, data types,
// texts, comments and numbers for the connection's database system (a
// QSyntaxHighlighter over kelvo::sql::TokenizeLine), and a completion list
// of table and column names (Ctrl+Space, and after a ".") from the
// catalogue the connection has already read. Colours come from the box's
// palette, so that they read on a light and on a dark desktop alike.
#pragma once

#include <QObject>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <functional>
#include <memory>

#include "SqlEditLogic.h"

class QCompleter;
class QStringListModel;
class QTextEdit;

class SqlHighlighter final : public QSyntaxHighlighter {
public:
    SqlHighlighter(QTextDocument* doc, const QPalette& palette);
    void SetDBSType(xpDBSType dbs);
    xpDBSType DBSType() const { return lex_->DBSType(); }
    // The word lists of the current system, read once per system.
    const kelvo::sql::Lexicon& Lex() const { return *lex_; }
    // New colours from a changed palette.
    void SetPalette(const QPalette& palette);
    // The format of a token kind (for the tests).
    QTextCharFormat FormatOf(kelvo::sql::TokenKind kind) const;

protected:
    void highlightBlock(const QString& text) override;

private:
    std::unique_ptr<kelvo::sql::Lexicon> lex_;
    QTextCharFormat keyword_, type_, string_, quoted_, comment_, number_, variable_;
};

class SqlEditorAssist final : public QObject {
public:
    // Highlights and completes in box; both follow SetDBSType.
    explicit SqlEditorAssist(QTextEdit* box);
    void SetDBSType(xpDBSType dbs);
    xpDBSType DBSType() const { return highlighter_->DBSType(); }
    // What the completion list offers from (called when the list opens,
    // never reading from the gateway).
    std::function<kelvo::sqledit::CompletionCatalogue()> Catalogue;

    SqlHighlighter* Highlighter() const { return highlighter_; }
    QCompleter* Completer() const { return completer_; }
    // Opens the list at the caret (Ctrl+Space); false when it offers nothing.
    bool ShowCompletions();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Insert(const QString& name);
    void SetPaletteFromBox();
    void Refilter();

    QTextEdit* box_;
    SqlHighlighter* highlighter_;
    QCompleter* completer_;
    QStringListModel* model_;
    kelvo::sqledit::CompletionCatalogue cat_;
};
