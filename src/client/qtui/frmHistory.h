// The statement history of a connection ("查询历史"): a filter box over the
// list of statements run (time, database, statement; newest first). "运行"
// (or a double click, or Enter) puts the chosen statement into the command
// editor and runs it; "放入编辑器" only puts it there.
#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "KelvoHistory.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

class frmHistory : public QDialog {
public:
    using MLTextFn = std::function<std::string(const std::string& key, const std::string& def)>;
    explicit frmHistory(QWidget* parent = nullptr);

    // The column titles from the dictionary (set "frmHistory").
    void SetTexts(const MLTextFn& T);
    // The connection's entries, oldest first as kept.
    void Load(const std::string& connName, const std::vector<kelvo::HistoryEntry>& entries);
    // Shows only the entries that match the filter box.
    void ApplyFilter();
    // The statement of the selected row ("" when none).
    std::string SelectedSQL() const;
    int VisibleRows() const;

    std::function<void(const std::string& sql)> OnRun;
    std::function<void(const std::string& sql)> OnPaste;

    QLineEdit* FilterBox() const { return txtFilter_; }
    QTreeWidget* List() const { return lstHistory_; }
    QPushButton* RunButton() const { return cmdRun_; }
    QPushButton* PasteButton() const { return cmdPaste_; }

private:
    void Take(bool run);

    std::vector<kelvo::HistoryEntry> entries_;
    QLabel* lblFilter_;
    QLineEdit* txtFilter_;
    QTreeWidget* lstHistory_;
    QPushButton* cmdRun_;
    QPushButton* cmdPaste_;
    QPushButton* cmdClose_;
};
