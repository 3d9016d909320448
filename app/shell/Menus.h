// The main dialog's menu resources: 129, the tray menu, and 214, the language pop-up. An item
// carries its command id; choosing it posts WM_COMMAND with that id to the menu's owner once the
// menu has closed. Opening a pop-up sends the owner WM_INITMENUPOPUP (wParam the QMenu, lParam
// its position in its parent), where it refreshes the items (MenuItem).
#pragma once

#include <QAction>
#include <QMenu>
#include <memory>

#include "AppSettings.h"
#include "platform/window/CDialog.h"

constexpr int IDR_TRAY_MENU = 129;
constexpr int IDR_LANGUAGE_MENU = 214;

// The language items' captions, by language index (command 32784 + index).
extern const char16_t *const kLanguageMenuCaptions[kLanguageCount];

// The first pop-up of menu `resource`, owned by the caller, sending to `owner`.
std::unique_ptr<QMenu> LoadMenuPopup(int resource, CDialog *owner);

// Runs the pop-up at `where` until it closes (the chosen command is posted meanwhile).
void TrackPopupMenu(QMenu &menu, const QPoint &where);

// One item of an opening pop-up, as its update handler sees it.
struct MenuItem {
    QAction *action;
    int position;  // inside its pop-up
    UINT id;       // for an item that leads to a pop-up, the id of that pop-up's first item
    bool leadsToPopup;
    // Sets or clears the check mark; an item that leads to a pop-up is never marked.
    void SetCheck(bool checked) const;
};

// The items of `menu` in order, as the update routing visits them.
std::vector<MenuItem> MenuItems(QMenu &menu);
