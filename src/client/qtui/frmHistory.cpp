/*
 * Lists a connection's statement history newest first, filters it as the user types and hands the
 * chosen statement to the OnRun or OnPaste callback. Load stores the entries as given and tags
 * each list item with its index in entries_, so ApplyFilter and SelectedSQL map a row back to its
 * entry after the list has been reversed. ApplyFilter hides rows that kelvo::HistoryMatches
 * rejects and keeps the Run and Paste buttons enabled only while some row is visible.
 */
#include "frmHistory.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Converts with the explicit byte count, so embedded NUL bytes are kept.
QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

// One line of the statement for the list; the whole text is the tool tip.
QString OneLine(const std::string& sql) {
    QString s = Q(sql);
    s.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
    s.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return s.size() > 400 ? s.left(400) + QStringLiteral("…") : s;
}

}  // namespace

frmHistory::frmHistory(QWidget* parent) : QDialog(parent) {
    setObjectName("frmHistory");
    setWindowTitle(QStringLiteral("查询历史"));
    lblFilter_ = new QLabel(QStringLiteral("查找:"), this);
    lblFilter_->setObjectName("lblFilter");
    txtFilter_ = new QLineEdit(this);
    txtFilter_->setObjectName("txtFilter");
    txtFilter_->setClearButtonEnabled(true);
    lblFilter_->setBuddy(txtFilter_);
    lstHistory_ = new QTreeWidget(this);
    lstHistory_->setObjectName("lstHistory");
    lstHistory_->setRootIsDecorated(false);
    lstHistory_->setUniformRowHeights(true);
    lstHistory_->setAllColumnsShowFocus(true);
    lstHistory_->setHeaderLabels({QStringLiteral("时间"), QStringLiteral("数据库"), QStringLiteral("语句")});
    lstHistory_->header()->setStretchLastSection(true);
    cmdRun_ = new QPushButton(QStringLiteral("运行(&R)"), this);
    cmdRun_->setObjectName("cmdRun");
    cmdRun_->setDefault(true);
    cmdPaste_ = new QPushButton(QStringLiteral("放入编辑器(&E)"), this);
    cmdPaste_->setObjectName("cmdPaste");
    cmdClose_ = new QPushButton(QStringLiteral("关闭"), this);
    cmdClose_->setObjectName("cmdClose");

    auto* top = new QHBoxLayout;
    top->addWidget(lblFilter_);
    top->addWidget(txtFilter_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdRun_);
    buttons->addWidget(cmdPaste_);
    buttons->addWidget(cmdClose_);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addWidget(lstHistory_, 1);
    lay->addLayout(buttons);
    resize(760, 420);

    QObject::connect(txtFilter_, &QLineEdit::textChanged, this, [this] { ApplyFilter(); });
    // Activation of a row, as the platform defines it, runs the statement like the Run button.
    QObject::connect(lstHistory_, &QTreeWidget::itemActivated, this, [this] { Take(true); });
    QObject::connect(cmdRun_, &QPushButton::clicked, this, [this] { Take(true); });
    QObject::connect(cmdPaste_, &QPushButton::clicked, this, [this] { Take(false); });
    QObject::connect(cmdClose_, &QPushButton::clicked, this, &QDialog::reject);
}

void frmHistory::SetTexts(const MLTextFn& T) {
    // Without a dictionary function the built-in titles stay.
    if (!T) return;
    lstHistory_->setHeaderLabels({Q(T("_ColTime", "时间")), Q(T("_ColDB", "数据库")), Q(T("_ColSQL", "语句"))});
}

void frmHistory::Load(const std::string& connName, const std::vector<kelvo::HistoryEntry>& entries) {
    entries_ = entries;
    // Everything from " {" on is dropped before the new name is added, so repeated loads do not
    // stack suffixes: "查询历史 {a}" loaded for b becomes "查询历史 {b}".
    setWindowTitle(windowTitle().section(QStringLiteral(" {"), 0, 0) + QStringLiteral(" {") + Q(connName) +
                   QStringLiteral("}"));
    lstHistory_->clear();
    // Newest first.
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        auto* item = new QTreeWidgetItem({Q(it->Time), Q(it->DBName), OneLine(it->SQL)});
        item->setToolTip(2, Q(it->SQL).left(4000));
        // Maps the reverse iterator back to the forward index: with three entries, rbegin is at
        // distance 3 from rend and gets index 2, the newest entry.
        item->setData(0, Qt::UserRole, static_cast<int>(std::distance(it, entries_.rend()) - 1));
        lstHistory_->addTopLevelItem(item);
    }
    lstHistory_->resizeColumnToContents(0);
    lstHistory_->resizeColumnToContents(1);
    ApplyFilter();
}

void frmHistory::ApplyFilter() {
    const std::string f = txtFilter_->text().toStdString();
    QTreeWidgetItem* first = nullptr;
    for (int i = 0; i < lstHistory_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = lstHistory_->topLevelItem(i);
        const int n = item->data(0, Qt::UserRole).toInt();
        // The stored index is bounds-checked before use, so a row whose index falls outside
        // entries_ stays hidden.
        const bool show = n >= 0 && n < static_cast<int>(entries_.size()) && kelvo::HistoryMatches(entries_[n], f);
        item->setHidden(!show);
        if (show && !first) first = item;
    }
    // The current row is kept while it stays visible; otherwise the first visible row becomes
    // current, or none when every row is hidden.
    if (!lstHistory_->currentItem() || lstHistory_->currentItem()->isHidden()) lstHistory_->setCurrentItem(first);
    cmdRun_->setEnabled(first != nullptr);
    cmdPaste_->setEnabled(first != nullptr);
}

int frmHistory::VisibleRows() const {
    int n = 0;
    for (int i = 0; i < lstHistory_->topLevelItemCount(); ++i) n += lstHistory_->topLevelItem(i)->isHidden() ? 0 : 1;
    return n;
}

std::string frmHistory::SelectedSQL() const {
    const QTreeWidgetItem* item = lstHistory_->currentItem();
    if (!item || item->isHidden()) return {};
    const int n = item->data(0, Qt::UserRole).toInt();
    return n >= 0 && n < static_cast<int>(entries_.size()) ? entries_[n].SQL : std::string();
}

// With no statement selected the dialog stays open. accept runs before the callback, so the window
// is already hidden when the statement is run or pasted; an unset callback is skipped.
void frmHistory::Take(bool run) {
    const std::string sql = SelectedSQL();
    if (sql.empty()) return;
    accept();
    if (run && OnRun) OnRun(sql);
    if (!run && OnPaste) OnPaste(sql);
}
