/*
 * Adds SQL highlighting and a name-completion list to a QTextEdit. SqlHighlighter splits each line
 * with the lexicon of the current database system and carries a lexer state from block to block,
 * so tokens that span lines stay coloured. SqlEditorAssist builds the highlighter, a string-list
 * model and a QCompleter over the box. It filters keys on both the box and the popup. Ctrl+Space
 * or a typed "." calls ShowCompletions, which reads the catalogue; Refilter computes the names at
 * the caret, and Insert replaces the word at the caret.
 */
#include "SqlEditorAssist.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStringListModel>
#include <QTextEdit>
#include <QTimer>

using kelvo::sql::TokenKind;

namespace {

// A colour of the given hue that stands out on the palette's base: light
// on a dark base, dark on a light one.
QColor Tint(int hue, int saturation, const QPalette& p) {
    // QColor lightness runs from 0 to 255, so a base below the middle counts as dark, and one of
    // two fixed lightness levels is used so the hue contrasts with it.
    const bool dark = p.color(QPalette::Base).lightness() < 128;
    return QColor::fromHsl(hue, saturation, dark ? 178 : 82);
}

QColor Blend(const QColor& a, const QColor& b, double t) {
    // This is a linear mix per channel: t=0 gives a and t=1 gives b. With black text, a white base
    // and t=0.45, each channel comes out at 0.45.
    return QColor::fromRgbF(static_cast<float>(a.redF() * (1 - t) + b.redF() * t),
                            static_cast<float>(a.greenF() * (1 - t) + b.greenF() * t),
                            static_cast<float>(a.blueF() * (1 - t) + b.blueF() * t));
}

}  // namespace

SqlHighlighter::SqlHighlighter(QTextDocument* doc, const QPalette& palette)
    : QSyntaxHighlighter(doc), lex_(std::make_unique<kelvo::sql::Lexicon>(xpDBSType_Unknow)) {
    SetPalette(palette);
}

void SqlHighlighter::SetDBSType(xpDBSType dbs) {
    // An unchanged system returns early, which avoids rebuilding the word lists and
    // re-highlighting the whole document.
    if (lex_->DBSType() == dbs) return;
    lex_ = std::make_unique<kelvo::sql::Lexicon>(dbs);
    rehighlight();
}

void SqlHighlighter::SetPalette(const QPalette& p) {
    // Each format is reset before it is filled, so nothing set from the previous palette survives
    // in it.
    keyword_ = {};
    keyword_.setForeground(Tint(218, 200, p));
    keyword_.setFontWeight(QFont::Bold);
    type_ = {};
    type_.setForeground(Tint(275, 150, p));
    string_ = {};
    string_.setForeground(Tint(120, 170, p));
    quoted_ = {};
    quoted_.setForeground(Tint(185, 170, p));
    number_ = {};
    number_.setForeground(Tint(28, 210, p));
    variable_ = {};
    variable_.setForeground(Tint(320, 150, p));
    comment_ = {};
    // Between the text and the background: quieter than the statement.
    comment_.setForeground(Blend(p.color(QPalette::Text), p.color(QPalette::Base), 0.45));
    comment_.setFontItalic(true);
    // Re-highlighting runs highlightBlock over every block; the constructor also gets its first
    // colouring through this call.
    rehighlight();
}

QTextCharFormat SqlHighlighter::FormatOf(TokenKind kind) const {
    switch (kind) {
    case TokenKind::Keyword: return keyword_;
    case TokenKind::DataType: return type_;
    case TokenKind::String: return string_;
    case TokenKind::QuotedName: return quoted_;
    case TokenKind::Comment: return comment_;
    case TokenKind::Number: return number_;
    case TokenKind::Variable: return variable_;
    // Word and Symbol have no format of their own and get an empty one.
    default: return {};
    }
}

void SqlHighlighter::highlightBlock(const QString& text) {
    // A block with no stored state reads -1 and is treated as state 0. The state left after this
    // line is stored for the next block, and Qt re-highlights the following block when it changes.
    int32_t state = previousBlockState() < 0 ? 0 : previousBlockState();
    const std::u16string line = text.toStdU16String();
    for (const auto& t : kelvo::sql::TokenizeLine(*lex_, line, state))
        if (t.Kind != TokenKind::Word && t.Kind != TokenKind::Symbol) setFormat(t.Start, t.Length, FormatOf(t.Kind));
    setCurrentBlockState(state);
}

// The box is the parent, so the assist is deleted with the box; the highlighter is built on the
// box's document.
SqlEditorAssist::SqlEditorAssist(QTextEdit* box) : QObject(box), box_(box) {
    highlighter_ = new SqlHighlighter(box->document(), box->palette());
    model_ = new QStringListModel(this);
    completer_ = new QCompleter(model_, this);
    completer_->setWidget(box);
    // Unfiltered mode shows every entry of the model as it is, because Completions has already
    // chosen the names.
    completer_->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    completer_->setCaseSensitivity(Qt::CaseInsensitive);
    completer_->setWrapAround(false);
    completer_->popup()->setObjectName("lstSqlCompletion");
    // Before the completer's own filter: Enter and Tab take the chosen name
    // here, so that the box never sees them as a line break or a TAB.
    completer_->popup()->installEventFilter(this);
    QObject::connect(completer_, qOverload<const QString&>(&QCompleter::activated), this,
                     [this](const QString& s) { Insert(s); });
    // Keys typed while the list is open go to the box behind the filters:
    // its text tells what to offer next.
    QObject::connect(box, &QTextEdit::textChanged, this, [this] {
        // While the list is open, each edit recomputes it from the new text and caret, using the
        // catalogue read when the list opened.
        if (completer_->popup()->isVisible()) Refilter();
    });
    box->installEventFilter(this);
}

void SqlEditorAssist::SetDBSType(xpDBSType dbs) { highlighter_->SetDBSType(dbs); }

bool SqlEditorAssist::ShowCompletions() {
    // The catalogue is read once per opening, not per keystroke; without a Catalogue callback the
    // list offers nothing.
    cat_ = Catalogue ? Catalogue() : kelvo::sqledit::CompletionCatalogue{};
    Refilter();
    return completer_->popup()->isVisible();
}

void SqlEditorAssist::Refilter() {
    const std::u16string text = box_->toPlainText().toStdU16String();
    const int pos = box_->textCursor().position();
    QStringList names;
    for (const auto& n : kelvo::sqledit::Completions(cat_, highlighter_->Lex(), text, pos))
        names << QString::fromStdString(n);
    // An empty result closes the popup, so ShowCompletions then returns false.
    if (names.isEmpty()) {
        completer_->popup()->hide();
        return;
    }
    model_->setStringList(names);
    // The prefix is cleared so the completer filters nothing away from the computed names.
    completer_->setCompletionPrefix(QString());
    QRect r = box_->cursorRect();
    QAbstractItemView* popup = completer_->popup();
    // The popup is placed at the caret and sized to the widest name, plus the scroll bar and a
    // small margin.
    r.setWidth(popup->sizeHintForColumn(0) + popup->verticalScrollBar()->sizeHint().width() + 8);
    completer_->complete(r);
    // The first entry is made current so that Enter or Tab takes it without an arrow key.
    popup->setCurrentIndex(completer_->completionModel()->index(0, 0));
}

void SqlEditorAssist::Insert(const QString& name) {
    const std::u16string text = box_->toPlainText().toStdU16String();
    const auto w = kelvo::sqledit::WordAt(text, box_->textCursor().position());
    QTextCursor c = box_->textCursor();
    c.setPosition(w.Start);
    c.setPosition(w.Start + w.Length, QTextCursor::KeepAnchor);
    c.insertText(name);
    box_->setTextCursor(c);
    completer_->popup()->hide();
}

void SqlEditorAssist::SetPaletteFromBox() { highlighter_->SetPalette(box_->palette()); }

bool SqlEditorAssist::eventFilter(QObject* watched, QEvent* event) {
    // The popup's Enter, Return and Tab insert the current entry, if there is one, and close the
    // list. Escape and Backtab only close it. These keys are consumed; any other key returns false
    // and goes on to the completer's own filter.
    if (watched == completer_->popup() && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        switch (k->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab: {
            const QModelIndex i = completer_->popup()->currentIndex();
            if (i.isValid()) Insert(i.data().toString());
            completer_->popup()->hide();
            return true;
        }
        case Qt::Key_Escape:
        case Qt::Key_Backtab:
            completer_->popup()->hide();
            return true;
        default: return false;
        }
    }
    // A palette change recolours the highlighter; the event is not a key press, so it still goes
    // on to the box.
    if (watched == box_ && event->type() == QEvent::PaletteChange) SetPaletteFromBox();
    if (watched != box_ || event->type() != QEvent::KeyPress) return false;
    auto* k = static_cast<QKeyEvent*>(event);
    // Ctrl+Space is consumed even when the list offers nothing.
    if (k->key() == Qt::Key_Space && (k->modifiers() & Qt::ControlModifier)) {
        ShowCompletions();
        return true;
    }
    if (k->text() == QLatin1String(".") && !box_->isReadOnly())
        QTimer::singleShot(0, this, [this] { ShowCompletions(); });
    return false;
}
