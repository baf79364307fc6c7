// The result grid: a flexible grid turned into a small spreadsheet with a
// title row, row numbers, rows added from texts, fitted column widths,
// in-place editing through a text box or a drop-down list laid over the
// current cell, change detection per row with a commit event when the user
// leaves a changed row, roll-back, a marker on the current row, keyboard
// navigation, copying, and an event when the user reaches the end row (the
// owner fetches the next page then).
//
// The wrapper drives the controls through UiGrid, UiTextBox and UiComboBox
// and listens to their events; the owner listens to ZoMfgItemEvents.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "UiControls.h"
#include "paxErr.h"

class ZoMfgItemEvents {
public:
    virtual ~ZoMfgItemEvents() = default;
    // The user left a changed row (or the new row); IsCancel asks the grid
    // to put the row's remembered values back.
    virtual void CommitRow(int32_t /*Row*/, bool& /*IsCancel*/) {}
    // A cell of an editable column is entered; the owner may change its type.
    virtual void GetCellType(int32_t /*Row*/, int32_t /*Col*/, int32_t& /*CellType*/) {}
    // An editable drop-down cell holds a text that is not in the list.
    virtual void IsAddNewComboText(bool& /*IsAdd*/) {}
    virtual void CopyCells() {}
    virtual void PasteCells() {}
    virtual void RighClick(int16_t /*Button*/, int16_t /*Shift*/, float /*X*/, float /*Y*/) {}
    virtual void TitleSepDoubleClick(bool& /*IsMaxDispCol*/, float /*X*/, float /*Y*/) {}
    virtual void EndRowEnter() {}
    // Escape dropped the new row; the owner refreshes its edit commands.
    virtual void NewRowCancelled() {}
};

// Anything whose columns take a row's values for writing (the table object
// of the result): Value is the row as it was entered, NewValue as it is now.
class MfgColumnSink {
public:
    virtual ~MfgColumnSink() = default;
    virtual int32_t ColumnCount() const = 0;
    // col from 1.
    virtual void SetColumnValues(int32_t col, const std::string& Value, const std::string& NewValue) = 0;
};

class ZoMfgItem : public pax::paxOptResult,
                  private UiGridEvents,
                  private UiTextBoxEvents,
                  private UiComboBoxEvents {
public:
    ZoMfgItem();
    ~ZoMfgItem() override;
    ZoMfgItem(const ZoMfgItem&) = delete;
    ZoMfgItem& operator=(const ZoMfgItem&) = delete;

    void SetEvents(ZoMfgItemEvents* events) { events_ = events; }
    void SetLogFilePath(const std::string& path) { m_Err.SetLogFileName(path); }
    // The question asked before a new row is dropped with Escape (prompt,
    // title; true for Yes). Without one the row is kept.
    std::function<bool(const std::string&, const std::string&)> AskYesNo;
    // Dictionary lookup (key, default, set); the default text without one.
    std::function<std::string(const std::string&, const std::string&, const std::string&)> MLText;

    // ---- properties ----
    const std::string& ColsType() const noexcept { return colsType_; }
    void SetColsType(const std::string& v);
    bool IsReadOnly() const noexcept { return isReadOnly_; }
    void SetIsReadOnly(bool v);
    bool IsAddNewRow = false;
    int32_t NewRowNo = 0;
    bool IsAddNewRowFailNow = false;
    bool NowToCommitNewRow = false;
    bool IsRowEdited() const noexcept { return isRowEdited_; }
    bool DisableEndRow = false;
    int32_t EndRow() const;
    int32_t PageRows = 5;
    int32_t MaxCharOfCol = 100;
    int32_t MfgCellWidthAdd = 0;
    std::string CurrRowFlag;
    int32_t TrueRows = 0;

    // ---- operations ----
    // Either editor may be null.
    void BindControl(UiGrid* oMSFlexGrid, UiTextBox* oTextBox, UiComboBox* oComboBox);
    UiGrid* Grid() const noexcept { return grid_; }

    // Titles[i - 1] goes to column i, for i = 1 .. n.
    void AddTitle(const std::vector<std::string>& Titles, int32_t n, int32_t Alignment, const std::string& colsType);
    // Inserts a row at Index (negative: appended) and returns its number.
    int32_t AddRow(const std::vector<std::string>& Cells, int32_t Index = -1, bool IsRedraw = true);
    void UpdateRow(const std::vector<std::string>& Cells, int32_t n, int32_t RowNo);
    std::vector<std::string> GetRowValues(int32_t Row) const;  // columns 1 ..
    std::vector<std::string> GetColValues(int32_t Col) const;  // rows 1 .. EndRow
    void OptEndRow(bool IsSetRowNo, int32_t BeginRowNo);
    void SetRowNo(int32_t BeginRowNo);
    void AdjRowNo(int32_t RowAdd);
    // Col -1: every data column.
    void MaxDispCols(int32_t Col, bool IsShowVisableOnly, bool IsFullArea);
    // Fitted width of one column in character units (what MaxDispCols sets,
    // before the conversion to pixels).
    double FitColUnits(int32_t Col, bool IsShowVisableOnly) const;
    void ReSize();
    void SetCellStatus(int32_t status);
    int32_t CellStatus() const noexcept { return cellStatus_; }
    void DoEnterCell(const std::string& WhoCallMe);
    bool IsRowChanged() const;
    bool IsRowValueChanged() const;
    void RecNewRowValues();
    void RollBackRow();
    void AddNewNow();
    void CancelNewRow();
    void RemoveNewRow();
    bool IsBlank() const;
    bool IsNewRow() const;
    int32_t GetColsType(int32_t col) const;
    std::string CopyMfgArea(const std::string& Separate, const std::string& CrLf) const;
    std::string CopyMfgColName(const std::string& Separate) const;
    // "复制列名和数据": one search condition per selected column.
    std::string CopyMfgColNameAndData() const;
    bool CopyValueToTabCols(MfgColumnSink& oTabItem, int32_t Row);
    bool IsMinusMfgScrollBar() const;

    // The row and values the row was entered with.
    int32_t RememberedRow() const noexcept { return row_; }
    int32_t RememberedCol() const noexcept { return col_; }
    const std::vector<std::string>& Snapshot() const noexcept { return snapshot_; }

private:
    // control events
    void mfg_EnterCell() override;
    void mfg_Click() override;
    void mfg_KeyUp(int16_t& KeyCode, int16_t Shift) override;
    void mfg_MouseUp(int16_t Button, int16_t Shift, float X, float Y) override;
    void mfg_LostFocus() override;
    void mfg_Scroll() override;
    void mfg_TitleBorderDblClick(int32_t Col, float X, float Y) override;
    void txt_Change() override;
    void txt_KeyDown(int16_t& KeyCode, int16_t Shift) override;
    void txt_KeyUp(int16_t& KeyCode, int16_t Shift) override;
    void txt_LostFocus() override;
    void cbo_Click() override;
    void cbo_LostFocus() override;

    bool GridGuarded() const;
    bool HasColsType() const { return !colsType_.empty(); }
    bool IsRowBlank(int32_t row) const;
    bool IsHeaderBlank(int32_t row) const;
    bool Editable() const { return !isReadOnly_ || IsAddNewRow; }
    std::string Text(const std::string& key, const std::string& def) const;
    void HideEditors();
    void ShowTextBox(int32_t row, int32_t col);
    void ShowComboBox(int32_t row, int32_t col);
    void EditorGeometry(int32_t& left, int32_t& top, int32_t& width) const;
    void MarkCurrentRow();
    void EndRowToggle();
    // Raises CommitRow for Row with the three controls guarded; true when
    // the owner asked for the row back.
    bool RaiseCommitRow(int32_t Row);
    // The commit of a row that is being left, when its values changed.
    void CommitLeftRow();
    void ShiftRowNumbers(int32_t from, int32_t by);
    void InvalidateSnapshot() { snapRow_ = -1; }
    void MoveTo(int32_t row, int32_t col);
    std::vector<int32_t> SelectedRange(bool rows) const;

    // Sets the tag of every bound control for the life of the object.
    class Guard;

    UiGrid* grid_ = nullptr;
    UiTextBox* txt_ = nullptr;
    UiComboBox* cbo_ = nullptr;
    ZoMfgItemEvents* events_ = nullptr;

    std::string colsType_;
    std::vector<int32_t> colTypes_;
    bool isReadOnly_ = false;
    bool isRowEdited_ = false;

    int32_t row_ = 0, col_ = 0;  // the remembered cell
    int32_t cellStatus_ = 0;
    int32_t currCellType_ = 0;
    std::vector<std::string> snapshot_;  // index = column
    int32_t snapRow_ = -1;               // the row the snapshot was taken from
    bool skipFirstCommit_ = false;
    bool endRowToggle_ = false;
    bool blankRowToggle_ = false;
    bool homeArmed_ = false, endArmed_ = false;
    std::vector<int32_t> markedRows_;
};
