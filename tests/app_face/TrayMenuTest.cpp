// The tray icon in a real notification area (trayer) and the two language menus, opened and
// chosen through XTest: the items and their check marks, the language switch, the utterance that
// a menu's opening ends, and the icon coming back when the notification area restarts.
#include <QFont>
#include <QListWidget>
#include <QPainter>

#include "FaceFixture.h"

namespace {

using Strings = std::vector<std::string>;

// Where this process's icon is on the screen, once the notification area has embedded it (its
// window then has a parent other than the root); a null rectangle before.
QRect TrayIconOnScreen(Display *d) {
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (qstrcmp(w->metaObject()->className(), "QSystemTrayIconSys") != 0 || !w->isVisible())
            continue;
        const Window window = static_cast<Window>(w->winId());
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int n = 0;
        if (!XQueryTree(d, window, &root, &parent, &children, &n))
            continue;
        if (children)
            XFree(children);
        XWindowAttributes a;
        if (parent == root || !XGetWindowAttributes(d, window, &a) || a.map_state != IsViewable)
            continue;
        int x = 0, y = 0;
        Window child;
        XTranslateCoordinates(d, window, root, 0, 0, &x, &y, &child);
        return QRect(x, y, a.width, a.height);
    }
    return {};
}

Strings Captions(QMenu *menu) {
    Strings out;
    for (QAction *a : menu->actions())
        out.push_back(a->text().toStdString());
    return out;
}

int Checked(QMenu *menu) {
    int checked = -1, count = 0;
    for (int i = 0; i < menu->actions().size(); ++i)
        if (menu->actions()[i]->isChecked()) {
            checked = i;
            ++count;
        }
    return count == 1 ? checked : count == 0 ? -1 : -2;
}

class TrayMenuTest : public FaceTest {
  protected:
    // The icon once the notification area has laid it out (the same place twice in a row).
    QRect WaitForIcon() {
        QRect icon, last;
        qvtest::PumpUntil(
            [&] {
                last = icon;
                icon = TrayIconOnScreen(x_.display());
                return icon.width() > 4 && icon.height() > 4 && icon == last;
            },
            10);
        return icon == last ? icon : QRect();
    }
    void RightClick(const QRect &icon) {
        x_.MoveTo(icon.center().x(), icon.center().y());
        qvtest::Pump(std::chrono::milliseconds(50));
        x_.Button(3, true);
        x_.Button(3, false);
    }
    void Escape() { x_.Tap(XKeysymToKeycode(x_.display(), XK_Escape)); }
};

TEST_F(TrayMenuTest, TrayMenuOffersItsSixEntriesAndSwitchesTheLanguage) {
    WriteSettings("Language=3\r\n");
    StartOnScreen();
    const QRect icon = WaitForIcon();
    ASSERT_FALSE(icon.isNull()) << "the icon is in the notification area";

    // Listening while the menu opens: the opening ends the utterance as a release would.
    ASSERT_TRUE(hotKeys_.Press(HOTKEY_VOICE_DOWN));
    Settle();
    ASSERT_TRUE(g_listening);
    named_.Take();

    QMenu *sub = nullptr;
    const bool opened = WithMenu(
        [&] { RightClick(icon); },
        [&](QMenu *menu) {
            EXPECT_EQ(Captions(menu), (Strings{"打开主窗口", "显示工具条", "软件设置", "自定义功能",
                                               "语言设置", "退出"}));
            EXPECT_EQ(menu->defaultAction(), menu->actions()[0]);
            EXPECT_TRUE(menu->actions()[0]->font().bold());
            EXPECT_FALSE(g_listening) << "the utterance ended as the menu opened";
            const Strings calls = named_.Take();
            EXPECT_NE(std::find(calls.begin(), calls.end(), "stop running"), calls.end());

            // Into "语言设置": the fourteen languages, Sichuanese checked.
            QAction *languages = menu->actions()[4];
            ClickItem(menu, languages);
            qvtest::PumpUntil([&] { return languages->menu()->isVisible(); }, 5);
            sub = languages->menu();
            ASSERT_TRUE(sub->isVisible());
            qvtest::Pump(std::chrono::milliseconds(100));
            EXPECT_EQ(Captions(sub), (Strings{"中文(普通话)", "英文", "粤语", "四川话", "河南话",
                                              "上海话", "东北话", "山东话", "云南话", "陕西话",
                                              "甘肃话", "武汉话", "河北话", "长沙话"}));
            EXPECT_EQ(Checked(sub), 3);
            // The two menus side by side on white, as they stand on the screen.
        const QRect both = menu->geometry() | sub->geometry();
        QImage shot(both.size(), QImage::Format_RGB32);
        shot.fill(Qt::white);
        QPainter painter(&shot);
        for (QMenu *m : {menu, sub})
            painter.drawImage(m->geometry().topLeft() - both.topLeft(),
                              ScreenPixels(m->geometry()));
        painter.end();
        shot.save(QString::fromStdString(ScreenshotPath("tray_menu")));
        ClickItem(sub, sub->actions()[1]);  // 英文
        });
    ASSERT_TRUE(opened);
    Settle();
    EXPECT_EQ(g_settings.Language, 1);
    EXPECT_EQ(g_statusText, u"识别语言切换为:英语");
    ASSERT_GT(dlg_->m_logList->count(), 0);
    EXPECT_TRUE(dlg_->m_logList->item(dlg_->m_logList->count() - 1)
                    ->text()
                    .endsWith(QStringLiteral("  识别语言切换为:英语")));
    EXPECT_NE(ReadFile(dir_ / "config" / "config.ini").find("Language=1"), std::string::npos)
        << ReadFile(dir_ / "config" / "config.ini");
    // The later release of the voice key finds nothing to end.
    named_.Take();
    ASSERT_TRUE(hotKeys_.Press(HOTKEY_VOICE_UP));
    Settle();
    EXPECT_EQ(named_.Take(), (Strings{"reset"}));

    // The bar's language button opens the language pop-up at the pointer, English checked.
    ASSERT_TRUE(WithMenu(
        [&] {
            const QPoint at = dlg_->m_pMiniBar->mapToGlobal(QPoint(280, 45));
            x_.MoveTo(at.x(), at.y());
            qvtest::Pump(std::chrono::milliseconds(50));
            x_.Button(1, true);
            x_.Button(1, false);
        },
        [&](QMenu *menu) {
            EXPECT_EQ(Captions(menu).size(), 14u);
            EXPECT_EQ(Checked(menu), 1);
            // At the pointer (above it, where the screen ends below).
            const QRect g = menu->geometry();
            const QPoint pointer = QCursor::pos();
            EXPECT_LE(std::abs(g.left() - pointer.x()), 40);
            EXPECT_TRUE(std::abs(g.top() - pointer.y()) <= 40 ||
                        std::abs(g.bottom() - pointer.y()) <= 40);
            ScreenPixels(menu->geometry())
                .save(QString::fromStdString(ScreenshotPath("language_menu")));
            ClickItem(menu, menu->actions()[3]);  // 四川话
        }));
    EXPECT_EQ(g_statusText, u"识别语言切换为:四川话");
    EXPECT_NE(ReadFile(dir_ / "config" / "config.ini").find("Language=3"), std::string::npos);
}

TEST_F(TrayMenuTest, FirstItemFollowsTheMainWindowAndLeftClickShowsTheBar) {
    StartOnScreen();
    const QRect icon = WaitForIcon();
    ASSERT_FALSE(icon.isNull());
    dlg_->SendMessage(WM_COMMAND, ID_SHOW_MAIN_WINDOW, 0);
    ASSERT_TRUE(dlg_->m_mainVisible);
    ASSERT_TRUE(WithMenu([&] { RightClick(icon); },
                         [&](QMenu *menu) {
                             EXPECT_EQ(menu->actions()[0]->text().toStdString(), "隐藏主窗口");
                             ClickItem(menu, menu->actions()[0]);
                         }));
    EXPECT_FALSE(dlg_->m_mainVisible);
    ASSERT_TRUE(WithMenu([&] { RightClick(icon); },
                         [&](QMenu *menu) {
                             EXPECT_EQ(menu->actions()[0]->text().toStdString(), "打开主窗口");
                             Escape();
                         }));

    // A left click shows the hidden bar.
    dlg_->m_pMiniBar->ShowWindow(SW_HIDE);
    x_.MoveTo(icon.center().x(), icon.center().y());
    qvtest::Pump(std::chrono::milliseconds(50));
    x_.Button(1, true);
    x_.Button(1, false);
    EXPECT_TRUE(WaitMapped(dlg_->m_pMiniBar));
}

TEST_F(TrayMenuTest, IconComesBackWhenTheNotificationAreaRestarts) {
    StartOnScreen();
    ASSERT_FALSE(WaitForIcon().isNull());
    tray_host_.Stop();
    EXPECT_TRUE(qvtest::PumpUntil([&] { return TrayIconOnScreen(x_.display()).isNull(); }, 10));
    dlg_->handled.clear();
    ASSERT_TRUE(tray_host_.Start());
    const QRect icon = WaitForIcon();
    ASSERT_FALSE(icon.isNull()) << "the icon is back";
    EXPECT_TRUE(qvtest::PumpUntil(
        [&] {
            for (const auto &h : dlg_->handled)
                if (h.message == dlg_->m_taskbarCreatedMsg)
                    return true;
            return false;
        },
        5))
        << "the controller heard of the new notification area";
    // And it answers clicks as before.
    ASSERT_TRUE(WithMenu([&] { RightClick(WaitForIcon()); },
                         [&](QMenu *menu) {
                             EXPECT_EQ(menu->actions().size(), 6);
                             Escape();
                         }));
}

}  // namespace
