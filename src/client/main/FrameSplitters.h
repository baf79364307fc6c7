// The two splitters of the main window: the vertical handle between the
// tree and the right-hand side, the horizontal one between the command
// window and the results, and their grey ghost bars. Pressing a handle
// shows its ghost bar, dragging moves the bar (kept off the window's edges
// by GhostBarPos), releasing lays the window out where the bar stands.
// Positions are in twips, as the window state stores them.
#pragma once

#include <QObject>
#include <QPoint>
#include <cstdint>
#include <functional>

#include "FrmMainLogic.h"

class QWidget;

class FrameSplitters final : public QObject {
public:
    // The handles and bars are made children of client (the window's
    // central area), named as the window's dictionary knows them.
    explicit FrameSplitters(QWidget* client);

    QWidget* VHandle() const { return imgLeftRightSplitter_; }
    QWidget* HHandle() const { return imgUpDnSplitter_; }
    QWidget* VGhost() const { return picLeftRightSplitter_; }
    QWidget* HGhost() const { return picUpDnSplitter_; }

    // Where the handles stand (the window's layout writes them back).
    int32_t Left() const noexcept { return left_; }
    int32_t Top() const noexcept { return top_; }
    void SetHandles(int32_t left, int32_t top) noexcept {
        left_ = left;
        top_ = top;
    }
    // Where the ghost bars last stood: what the window state stores.
    int32_t GhostLeft() const noexcept { return ghostX_; }
    int32_t GhostTop() const noexcept { return ghostY_; }
    void SetGhosts(int32_t x, int32_t y) noexcept {
        ghostX_ = x;
        ghostY_ = y;
    }
    bool Dragging() const noexcept { return drag_ != 0; }

    // The pixel heights of the visible tool bar and status bar: the
    // horizontal bar moves in the window's whole height.
    std::function<int()> ToolBarPx, StatusBarPx;
    // Lays the window out with the splitters at Left, Top (clamped values
    // come back).
    std::function<void(double& Left, double& Top)> Arrange;
    // While the horizontal bar is dragged the command editor ignores its
    // own events (on), and takes them again when it is released (off).
    std::function<void(bool on)> GuardEditor;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void StartDrag(bool vertical, QPoint globalPos);
    void DragTo(QPoint globalPos);
    void EndDrag();

    QWidget* client_;
    QWidget* imgLeftRightSplitter_;
    QWidget* imgUpDnSplitter_;
    QWidget* picLeftRightSplitter_;
    QWidget* picUpDnSplitter_;
    int32_t left_ = kelvo::frame::kDesignLeft;
    int32_t top_ = kelvo::frame::kDesignTop;
    int32_t ghostX_ = 0, ghostY_ = 0;
    int drag_ = 0;  // 0 none, 1 vertical, 2 horizontal
    QPoint dragStart_;
    int32_t dragBase_ = 0;
};
