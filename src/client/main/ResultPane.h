// The lower right of the main window: the result tabs "Grid" and
// "Message" over the result grid (with its two cell editors and the grid
// wrapper that drives them) and the message pane. The pane writes messages
// (coloured, time-stamped and trimmed as FrmMainLogic decides), shows the
// tab that is selected, and copies from the grid; the window tells it when
// to do so.
#pragma once

#include <QColor>
#include <QMetaObject>
#include <functional>
#include <memory>
#include <string>

#include "FrmMainLogic.h"
#include "ZoMfgItem.h"

class BrowserSettings;
class QComboBox;
class QLineEdit;
class QTabBar;
class QTextEdit;
class QWidget;
class QtComboBox;
class QtMfgGrid;
class QtTextBox;

class ResultPane final : private ZoMfgItemEvents {
public:
    // The widgets are children of parent; settings give the message
    // colours, the line limit and the debug switch.
    ResultPane(QWidget* parent, BrowserSettings& settings);
    ~ResultPane() override;
    ResultPane(const ResultPane&) = delete;
    ResultPane& operator=(const ResultPane&) = delete;

    QWidget* Frame() const { return rightFrame_; }
    QTabBar* Tabs() const { return tsRight_; }
    QtMfgGrid* Grid() const { return mfgRight_; }
    QTextEdit* Messages() const { return rtbMessage_; }
    QLineEdit* CellEditor() const { return txtCell_; }
    ZoMfgItem& GridItem() noexcept { return mfg_; }

    // Binds the grid wrapper to the grid and its cell editors (start-up).
    void BindGrid(const std::string& logFilePath,
                  std::function<std::string(const std::string&, const std::string&, const std::string&)> mlText,
                  std::function<bool(const std::string&, const std::string&)> askYesNo);
    // The user switched the result tab (not the code); the window shows
    // the tab's view then.
    std::function<void()> OnTabChosen;
    // The grid's right click: the window opens the result pop-up.
    std::function<void()> OnGridRightClick;
    // The grid wrapper's row events, answered by the window's result editing.
    std::function<void(int32_t Row, bool& IsCancel)> OnCommitRow;
    std::function<void(int32_t Row, int32_t Col, int32_t& CellType)> OnGetCellType;
    std::function<void()> OnEndRowEnter;
    std::function<void()> OnNewRowCancelled;

    // Appends one message (MsgType 1 OK, 2 Fail, 3 Text, any other keeps
    // the colour) after trimming the pane to its line limit; IsShowMsg
    // brings the message tab to the front.
    void SayMessage(int32_t MsgType, const std::string& MsgText, bool IsCrlf, bool IsTime, bool IsShowMsg);
    std::string MessageText() const;

    // Shows the grid or the message pane, whichever tab is selected.
    void ShowView(bool IsSetFocus);
    // "Grid" or "Message".
    std::string TabKey() const;
    // Selects a tab by key, the way code does (the tab's handler ignores it).
    void SelectTab(const std::string& key);
    // The busy state switches the tabs and the grid off and on.
    void SetInputEnabled(bool on);
    // Resizes the grid's columns to the pane.
    void ReSizeGrid();

    // The grid's cells, column names, or both, as text for the clipboard.
    std::string CopyArea() const;
    std::string CopyColNames() const;
    std::string CopyColNamesAndData() const;

private:
    // ZoMfgItemEvents
    void CopyCells() override;
    void RighClick(int16_t Button, int16_t Shift, float X, float Y) override;
    void CommitRow(int32_t Row, bool& IsCancel) override {
        if (OnCommitRow) OnCommitRow(Row, IsCancel);
    }
    void GetCellType(int32_t Row, int32_t Col, int32_t& CellType) override {
        if (OnGetCellType) OnGetCellType(Row, Col, CellType);
    }
    void EndRowEnter() override {
        if (OnEndRowEnter) OnEndRowEnter();
    }
    void NewRowCancelled() override {
        if (OnNewRowCancelled) OnNewRowCancelled();
    }

    void TrimMessages();
    void AppendPiece(const kelvo::frame::MsgPiece& piece);
    QColor PieceColor(kelvo::frame::MsgColorRole role) const;

    BrowserSettings& settings_;
    QWidget* rightFrame_ = nullptr;
    QTabBar* tsRight_ = nullptr;
    QWidget* gridHost_ = nullptr;
    QtMfgGrid* mfgRight_ = nullptr;
    QLineEdit* txtCell_ = nullptr;
    QComboBox* cboCell_ = nullptr;
    QTextEdit* rtbMessage_ = nullptr;
    // The cell editors' adapters outlive the grid wrapper that drives them.
    std::unique_ptr<QtTextBox> txtCellAdapter_;
    std::unique_ptr<QtComboBox> cboCellAdapter_;
    ZoMfgItem mfg_;
    // The tabs outlive the pane (the window deletes its widgets last).
    QMetaObject::Connection tabChosen_;
};
