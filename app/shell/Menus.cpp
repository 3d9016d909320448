/*
 * Builds the tray and language pop-ups as QMenus whose actions carry their command ids in a
 * dynamic property. Choosing an action posts WM_COMMAND to the owner, so the command runs after
 * exec returns. Just before a pop-up appears, its aboutToShow sends WM_INITMENUPOPUP
 * synchronously. That gives the owner's handler, which walks MenuItems, time to set check marks
 * first.
 */
#include "Menus.h"

#include <QFont>

#include "QuorvexMessages.h"

// Index i is the caption of command ID_LANGUAGE_FIRST + i; the order must match the language
// indexes.
const char16_t *const kLanguageMenuCaptions[kLanguageCount] = {
    u"中文(普通话)", u"英文",   u"粤语",   u"四川话", u"河南话", u"上海话", u"东北话",
    u"山东话",       u"云南话", u"陕西话", u"甘肃话", u"武汉话", u"河北话", u"长沙话",
};

namespace {

constexpr char kIdProperty[] = "commandId";

QAction *AddItem(QMenu &menu, CDialog *owner, UINT id, const char16_t *caption) {
    QAction *action = menu.addAction(QString::fromStdU16String(caption));
    // Stored here and read back with toUInt in MenuItems.
    action->setProperty(kIdProperty, id);
    // Posted: the command runs after the menu has closed, as a tracked menu's command does.
    QObject::connect(action, &QAction::triggered, owner,
                     [owner, id] { owner->PostMessage(WM_COMMAND, id, 0); });
    return action;
}

// The pop-up "语言设置": the fourteen languages at positions equal to their indexes.
void FillLanguages(QMenu &languages, CDialog *owner) {
    languages.setTitle(QStringLiteral("语言设置"));
    for (int index = 0; index < kLanguageCount; ++index) {
        QAction *item =
            AddItem(languages, owner, ID_LANGUAGE_FIRST + index, kLanguageMenuCaptions[index]);
        item->setCheckable(true);
    }
}

void RouteInitMenuPopup(QMenu *menu, CDialog *owner, int position) {
    // Sent, not posted, so the owner updates the items before the menu is drawn.
    QObject::connect(menu, &QMenu::aboutToShow, owner, [menu, owner, position] {
        owner->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), position);
    });
}

}  // namespace

std::unique_ptr<QMenu> LoadMenuPopup(int resource, CDialog *owner) {
    auto menu = std::make_unique<QMenu>();
    if (resource == IDR_TRAY_MENU) {
        menu->setTitle(QStringLiteral("Zelvo"));
        AddItem(*menu, owner, ID_SHOW_MAIN_WINDOW, u"打开主窗口");
        AddItem(*menu, owner, ID_SHOW_MINI_BAR, u"显示工具条");
        AddItem(*menu, owner, ID_SETTINGS, u"软件设置");
        AddItem(*menu, owner, ID_CUSTOM_FUNCTIONS, u"自定义功能");
        // The empty title is replaced by FillLanguages; setTitle also gives the submenu item its
        // text.
        QMenu *languages = menu->addMenu(QString());
        FillLanguages(*languages, owner);
        AddItem(*menu, owner, ID_EXIT, u"退出");
        RouteInitMenuPopup(menu.get(), owner, 0);
        // Position 4: the language submenu follows the four items added before it (0 to 3).
        RouteInitMenuPopup(languages, owner, 4);
    } else if (resource == IDR_LANGUAGE_MENU) {
        // Menu 214 holds one pop-up, "语言设置"; its first pop-up is the language list itself.
        FillLanguages(*menu, owner);
        RouteInitMenuPopup(menu.get(), owner, 0);
    }
    // Gives "Zelvo" or "语言设置"; an unknown resource yields an empty, untitled menu.
    menu->setWindowTitle(menu->title());
    return menu;
}

void TrackPopupMenu(QMenu &menu, const QPoint &where) {
    menu.exec(where);
}

void MenuItem::SetCheck(bool checked) const {
    if (!leadsToPopup)
        action->setChecked(checked);
}

std::vector<MenuItem> MenuItems(QMenu &menu) {
    std::vector<MenuItem> items;
    int position = 0;
    for (QAction *action : menu.actions()) {
        if (QMenu *popup = action->menu()) {
            const QList<QAction *> inner = popup->actions();
            // For the tray's language submenu this is ID_LANGUAGE_FIRST; an empty pop-up gives 0.
            const UINT first = inner.isEmpty() ? 0 : inner.first()->property(kIdProperty).toUInt();
            items.push_back({action, position, first, true});
        } else {
            items.push_back({action, position, action->property(kIdProperty).toUInt(), false});
        }
        ++position;
    }
    return items;
}
