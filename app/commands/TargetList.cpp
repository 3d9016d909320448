/*
 * Shows a command's targets as a two-column read-only table, one row per target. Callers fill it
 * with Show or AppendRow, read cells back with SelectedRow and Text, and clear it with
 * DeleteAllRows.
 */
#include "TargetList.h"

#include <QHeaderView>

TargetList::TargetList(int contentWidth, QWidget *parent) : QTableWidget(0, 2, parent) {
    setHorizontalHeaderLabels({QStringLiteral("类型"), QStringLiteral("内容")});
    setColumnWidth(0, 80);
    setColumnWidth(1, contentWidth);
    setShowGrid(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void TargetList::AppendRow(const std::string &kindName, const std::string &content) {
    const int row = rowCount();
    insertRow(row);
    setItem(row, 0, new QTableWidgetItem(QString::fromStdString(kindName)));
    setItem(row, 1, new QTableWidgetItem(QString::fromStdString(content)));
}

// With whole-row, single selection, every selected item lies in one row, so the first item's row
// is the selection.
int TargetList::SelectedRow() const {
    const QList<QTableWidgetItem *> items = selectedItems();
    return items.isEmpty() ? -1 : items.first()->row();
}

std::string TargetList::Text(int row, int column) const {
    const QTableWidgetItem *cell = item(row, column);
    return cell ? cell->text().toStdString() : std::string();
}

// Appends after any rows already shown; call DeleteAllRows first to replace a list.
void TargetList::Show(const CustomCommand &command) {
    for (const CommandTarget &target : command.targets)
        AppendRow(target.kindName, target.content);
}
