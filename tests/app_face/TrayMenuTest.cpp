// The tray icon in a real notification area (trayer) and the two language menus, opened and
// chosen through XTest: the items and their check marks, the language switch, the utterance that
// a menu's opening ends, and the icon coming back when the notification area restarts.
#include <QFont>
#include <QListWidget>

#include "FaceFixture.h"

namespace {

using Strings = std::vector<std::string>;

// The window of this process that the notification area embeds, and where it is on the screen.
QRect TrayIconOnScreen(Display *d) {
    const pid_t self = getpid();
    const Atom pidAtom = XInternAtom(d, "_NET_WM_PID", False);
    const Window root = DefaultRootWindow(d);
    std::function<QRect(Window, bool)> walk = [&](Window w, bool underRoot) -> QRect {
        Window r, parent, *children = nullptr;
        unsigned int n = 0;
        if (!XQueryTree(d, w, &r, &parent, &children, &n))
            return {};
        QRect found;
        for (unsigned int i = 0; i < n && found.isNull(); ++i) {
            Window c = children[i];
            Atom type;
            int format;
            unsigned long count, after;
            unsigned char *data = nullptr;
            bool ours = false;
            if (!underRoot &&
                XGetWindowProperty(d, c, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                                   &count, &after, &data) == Success &&
                data && count == 1)
                ours = static_cast<pid_t>(*reinterpret_cast<unsigned long *>(data)) == self;
            if (data)
                XFree(data);
            XWindowAttributes a;
            if (ours && XGetWindowAttributes(d, c, &a) && a.map_state == IsViewable) {
                int x = 0, y = 0;
                Window child;
                XTranslateCoordinates(d, c, root, 0, 0, &x, &y, &child);
                found = QRect(x, y, a.width, a.height);
            } else {
                found = walk(c, false);
            }
        }
        if (children)
            XFree(children);
        return found;
    };
    // Top-level windows of this process are not the icon; a window of ours inside another is.
    Window r, parent, *tops = nullptr;
    unsigned int n = 0;
    QRect found;
    if (XQueryTree(d, root, &r, &parent, &tops, &n)) {
        for (unsigned int i = 0; i < n && found.isNull(); ++i)
            found = walk(tops[i], false);
        XFree(tops);
    }
    return found;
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
    QRect WaitForIcon() {
        QRect icon;
        qvtest::PumpUntil([&] { return !(icon = TrayIconOnScreen(x_.display())).isNull(); }, 10);
        return icon;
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
    const bool opened = WithMenu([&] { RightClick(icon); }, [&](QMenu *menu) {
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
        EXPECT_EQ(Captions(sub),
                  (Strings{"中文(普通话)", "英文", "粤语", "四川话", "河南话", "上海话", "东北话",
                           "山东话", "云南话", "陕西话", "甘肃话", "武汉话", "河北话", "长沙话"}));
        EXPECT_EQ(Checked(sub), 3);
        ScreenPixels(menu->geometry() | sub->geometry())
            .save(QString::fromStdString(ScreenshotPath("tray_menu")));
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
            EXPECT_TRUE(menu->geometry().contains(QCursor::pos()) ||
                        (menu->geometry().topLeft() - QCursor::pos()).manhattanLength() < 40);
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
    ASSERT_TRUE(WithMenu([&] { RightClick(icon); }, [&](QMenu *menu) {
        EXPECT_EQ(menu->actions()[0]->text().toStdString(), "隐藏主窗口");
        ClickItem(menu, menu->actions()[0]);
    }));
    EXPECT_FALSE(dlg_->m_mainVisible);
    ASSERT_TRUE(WithMenu([&] { RightClick(icon); }, [&](QMenu *menu) {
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
    ASSERT_TRUE(WithMenu([&] { RightClick(WaitForIcon()); }, [&](QMenu *menu) {
        EXPECT_EQ(menu->actions().size(), 6);
        Escape();
    }));
}

}  // namespace
