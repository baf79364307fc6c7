/*
 * Lets the user drag the window's two splitters through their handles and their ghost bars. The
 * event filter turns each mouse press, move and release on a handle into StartDrag, DragTo and
 * EndDrag. A drag moves only the grey ghost bar, in twips measured from where the handle stood
 * when the press came. The release hands the ghost's position to Arrange, which lays the window
 * out and moves the real handles.
 */
#include "FrameSplitters.h"

#include <QMouseEvent>
#include <QPalette>
#include <QWidget>
#include <algorithm>
#include <cmath>

using namespace kelvo::frame;

namespace {

// Twips to whole pixels, rounded to nearest; Tw goes back exactly, so Tw(Px(x)) can differ from x
// by the rounding.
int Px(double twips) { return static_cast<int>(std::lround(twips / kTwipsPerPixel)); }
int32_t Tw(int px) { return px * kTwipsPerPixel; }

// The handle's events reach filter (the FrameSplitters) before the handle sees them.
QWidget* Handle(QWidget* client, const char* name, Qt::CursorShape cursor, QObject* filter) {
    auto* w = new QWidget(client);
    w->setObjectName(name);
    w->setCursor(cursor);
    w->installEventFilter(filter);
    return w;
}

// A grey bar that stays hidden until a drag shows it.
QWidget* Ghost(QWidget* client, const char* name) {
    auto* w = new QWidget(client);
    w->setObjectName(name);
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    w->setPalette(p);
    w->hide();
    return w;
}

}  // namespace

FrameSplitters::FrameSplitters(QWidget* client)
    : QObject(client),
      client_(client),
      imgLeftRightSplitter_(Handle(client, "imgLeftRightSplitter", Qt::SplitHCursor, this)),
      imgUpDnSplitter_(Handle(client, "imgUpDnSplitter", Qt::SplitVCursor, this)),
      picLeftRightSplitter_(Ghost(client, "picLeftRightSplitter")),
      picUpDnSplitter_(Ghost(client, "picUpDnSplitter")) {}

// dragBase_ keeps the handle's twip position at the press, so every move is measured from there
// and not added up step by step.
void FrameSplitters::StartDrag(bool vertical, QPoint globalPos) {
    drag_ = vertical ? 1 : 2;
    dragStart_ = globalPos;
    // The ghost bars stand over everything while they move: raised, and
    // a little shorter (narrower) than their handle.
    if (vertical) {
        const QRect h = imgLeftRightSplitter_->geometry();
        dragBase_ = left_;
        ghostX_ = left_;
        picLeftRightSplitter_->setGeometry(h.x(), h.y(), h.width(), std::max(0, h.height() - Px(20)));
        picLeftRightSplitter_->raise();
        picLeftRightSplitter_->show();
    } else {
        const QRect h = imgUpDnSplitter_->geometry();
        dragBase_ = top_;
        ghostY_ = top_;
        // The editor is told before its bar is shown, so no editor event lands while the bar is
        // up.
        if (GuardEditor) GuardEditor(true);
        picUpDnSplitter_->setGeometry(h.x(), h.y(), std::max(0, h.width() - Px(20)), h.height());
        picUpDnSplitter_->raise();
        picUpDnSplitter_->show();
    }
}

void FrameSplitters::DragTo(QPoint globalPos) {
    const int tbPx = ToolBarPx ? ToolBarPx() : 0;
    const int sbPx = StatusBarPx ? StatusBarPx() : 0;
    // The horizontal bar's range includes the tool bar and status bar heights. Its twip position
    // is counted from the window's top, so tbPx is taken off to place it within client_.
    if (drag_ == 1) {
        ghostX_ = GhostBarPos(dragBase_, Tw(globalPos.x() - dragStart_.x()), Tw(client_->width()));
        picLeftRightSplitter_->move(Px(ghostX_), picLeftRightSplitter_->y());
    } else if (drag_ == 2) {
        ghostY_ = GhostBarPos(dragBase_, Tw(globalPos.y() - dragStart_.y()), Tw(client_->height() + tbPx + sbPx));
        picUpDnSplitter_->move(picUpDnSplitter_->x(), Px(ghostY_) - tbPx);
    }
}

// drag_ is cleared before Arrange runs, so Dragging() is already false during the layout. Only the
// dragged axis takes the ghost's position; the other keeps its handle's. Arrange may clamp both
// values, and the ghosts then store the clamped, rounded result.
void FrameSplitters::EndDrag() {
    if (!drag_) return;
    const int which = drag_;
    drag_ = 0;
    double l = which == 1 ? ghostX_ : left_;
    double t = which == 2 ? ghostY_ : top_;
    if (Arrange) Arrange(l, t);
    ghostX_ = static_cast<int32_t>(std::lround(l));
    ghostY_ = static_cast<int32_t>(std::lround(t));
    picLeftRightSplitter_->hide();
    picUpDnSplitter_->hide();
    if (which == 2 && GuardEditor) GuardEditor(false);
}

// Every mouse press, move and release on a handle is consumed. A press with another button starts
// nothing, and a move without a drag does nothing. Events of any other object pass through.
bool FrameSplitters::eventFilter(QObject* watched, QEvent* e) {
    if (watched != imgLeftRightSplitter_ && watched != imgUpDnSplitter_) return false;
    const bool vertical = watched == imgLeftRightSplitter_;
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(e);
        if (me->button() == Qt::LeftButton) StartDrag(vertical, me->globalPosition().toPoint());
        return true;
    }
    case QEvent::MouseMove:
        if (drag_) DragTo(static_cast<QMouseEvent*>(e)->globalPosition().toPoint());
        return true;
    case QEvent::MouseButtonRelease:
        EndDrag();
        return true;
    default:
        return false;
    }
}
