// The browse-conditions window ("设置浏览表内容的条件"): the column list and
// the table (read-only), the WHERE and ORDER BY parts typed by the user,
// and the row limit with the keyword of the connection's database system
// (TOP, FIRST or LIMIT). "确定" stores the conditions in the table object,
// which the content query then uses.
#pragma once

#include <QDialog>
#include <memory>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TabItem;

class frmBrowTabSet : public QDialog {
public:
    explicit frmBrowTabSet(QWidget* parent = nullptr);

    // The activation: fills the boxes from the table object (none: the
    // limit is hidden and nothing else is filled). DBSType chooses the
    // limit keyword and its default.
    void Load(const std::shared_ptr<TabItem>& Tab, int32_t DBSType);
    // Out: true unless "确定" ended the window.
    bool IsCancel() const { return isCancel_; }

    QLineEdit* SelectBox() const { return txtSelect_; }
    QLineEdit* FromBox() const { return txtFrom_; }
    QPlainTextEdit* WhereBox() const { return txtWhere_; }
    QPlainTextEdit* OrderByBox() const { return txtOrderBy_; }
    QCheckBox* LimitCheck() const { return chkLimit_; }
    QLineEdit* LimitBox() const { return txtLimit_; }
    QPushButton* OKButton() const { return cmdOK_; }
    QPushButton* CancelButton() const { return cmdCancel_; }

private:
    void OK();
    void Cancel();

    std::shared_ptr<TabItem> tab_;
    int32_t dbsType_ = 0;
    bool isCancel_ = true;
    QLabel* lblSelect_;
    QLineEdit* txtSelect_;
    QLabel* lblFrom_;
    QLineEdit* txtFrom_;
    QLabel* lblWhere_;
    QPlainTextEdit* txtWhere_;
    QLabel* lblOrderBy_;
    QPlainTextEdit* txtOrderBy_;
    QCheckBox* chkLimit_;
    QLineEdit* txtLimit_;
    QPushButton* cmdOK_;
    QPushButton* cmdCancel_;
};
