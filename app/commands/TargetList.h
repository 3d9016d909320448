// TargetList: the report-style list of a command's targets on both pages of the custom-command
// window: columns "类型" and "内容", grid lines, whole rows selected one at a time.
#pragma once

#include <QTableWidget>
#include <string>

#include "CustomCommands.h"

class TargetList : public QTableWidget {
    Q_OBJECT
  public:
    // `contentWidth`: the width of column "内容" in pixels ("类型" is 80).
    TargetList(int contentWidth, QWidget *parent = nullptr);

    void AppendRow(const std::string &kindName, const std::string &content);
    void DeleteAllRows() { setRowCount(0); }
    // The row that is selected, or -1.
    int SelectedRow() const;
    std::string Text(int row, int column) const;
    // The targets of `command`, one row each in list order.
    void Show(const CustomCommand &command);
};
