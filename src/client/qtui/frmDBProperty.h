// The properties window of a tree object ("数据库对象属性"): its name and
// kind, a two-column grid of what the object model knows about it, and its
// remark, which can be edited and stored when the connection keeps remarks.
// Ctrl+C in the grid copies the whole grid; Escape closes the window.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "PropertyLogic.h"
#include "ZoMfgItem.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QtMfgGrid;

class frmDBProperty : public QDialog {
public:
    // Dictionary texts by (key, default, set).
    using MLTextFn = std::function<std::string(const std::string&, const std::string&, const std::string&)>;

    explicit frmDBProperty(QWidget* parent = nullptr);
    ~frmDBProperty() override;

    // The remark may be edited (in).
    bool IsEditRemark = false;

    // Fills the window from the object (the activation): type text, name,
    // remark, the rows. Rows are taken as given when Rows is set, else read
    // from the object (counting a table's rows when not counted yet).
    void Load(const kelvo::props::PropertyTarget& Target, const MLTextFn& MLText);
    void Load(const kelvo::props::PropertyTarget& Target, const MLTextFn& MLText,
              const std::vector<kelvo::props::PropRow>& Rows);
    // Saves the remark typed; the window closes on success and stays open
    // with an error box otherwise. ErrorBox shows the error (prompt, title);
    // a message box over the window without one.
    void SaveRemark();
    std::function<void(const std::string&, const std::string&)> ErrorBox;

    // What Ctrl+C puts on the clipboard.
    std::string CopyText() const;

    QLineEdit* NameBox() const { return txtName_; }
    QLineEdit* TypeBox() const { return txtType_; }
    QtMfgGrid* Grid() const { return mfgDetail_; }
    QPlainTextEdit* RemarkBox() const { return txtRemark_; }
    QPushButton* SaveButton() const { return cmdSave_; }
    QPushButton* CancelButton() const { return cmdCancel_; }
    const std::vector<kelvo::props::PropRow>& Rows() const { return rows_; }

protected:
    // The detail columns share the grid's width as it is on screen.
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    class GridEvents;
    void FitDetailColumns();

    QLabel* lblName_;
    QLineEdit* txtName_;
    QLabel* lblType_;
    QLineEdit* txtType_;
    QLabel* lblDetail_;
    QtMfgGrid* mfgDetail_;
    QLabel* lblRemark_;
    QPlainTextEdit* txtRemark_;
    QPushButton* cmdSave_;
    QPushButton* cmdCancel_;

    ZoMfgItem mfg_;
    std::unique_ptr<GridEvents> gridEvents_;
    kelvo::props::PropertyTarget target_;
    std::vector<kelvo::props::PropRow> rows_;
    std::string nameTitle_, valueTitle_;
    bool loading_ = false;
};
