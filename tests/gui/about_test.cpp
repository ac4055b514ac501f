// The about box: its credit rows, the licence frames laid over the notice, and freeing them.

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <vector>

#include "gui/ui/formabout.h"

namespace {

// Widgets are found by object name: label names the clickable credit, and the same name with
// "Link" added is the label showing the site, so labelQt goes with labelQtLink. A null link means
// the row has no site, and the link checks skip it.
struct Row {
    const char* label;
    const char* link;
    const char* frame;
    std::vector<const char*> phrases; // each must be in the frame's text
};

// Built once and shared by the tests below. The LuaJIT row exists only when the program links that
// library, so loops over the rows need no condition of their own.
const std::vector<Row>& Rows() {
    static const std::vector<Row> rows = {
        {"labelQt", "www.qt.io", "frameAboutQt",
         {"The Qt Company Ltd.", "GNU LESSER GENERAL PUBLIC LICENSE", "GNU GENERAL PUBLIC LICENSE"}},
        {"labelPugixml", "pugixml.org", "frameAboutPugixml", {"Arseny Kapoulkine", "Permission is hereby granted"}},
#ifdef FW_LINKS_LUAJIT
        {"labelLuaJIT", "luajit.org", "frameAboutLuaJIT", {"Mike Pall", "Permission is hereby granted"}},
#endif
        // The licence note of the notice group.
        {"labelLicence", nullptr, "frameAboutMPL", {"MOZILLA PUBLIC LICENSE", "Version 1.1", "EXHIBIT A"}},
    };
    return rows;
}

class AboutBox : public ::testing::Test {
protected:
    // The opener is replaced before any click, so a link click is recorded in opened and starts no
    // browser. The box is shown because visibility and childAt are checked later.
    void SetUp() override {
        about.SetUrlOpener([this](const QUrl& url) { opened.push_back(url.toString()); });
        about.show();
    }
    QLabel* Label(const char* name) const { return about.findChild<QLabel*>(name); }
    QGroupBox* Notice() const { return about.findChild<QGroupBox*>("groupBoxNotice"); }
    // Counts by name prefix among all children instead of asking Frame(), so a frame that was
    // replaced but not deleted still shows up in the count.
    int FrameCount() const {
        int count = 0;
        for (QGroupBox* group : about.findChildren<QGroupBox*>())
            if (group->objectName().startsWith("frameAbout")) ++count;
        return count;
    }
    // The assertion returns from this helper only; the calling test goes on after a missing label,
    // with the failure recorded.
    void Click(const char* name) {
        QLabel* label = Label(name);
        ASSERT_NE(label, nullptr) << name;
        QTest::mouseClick(label, Qt::LeftButton);
    }

    TformAbout about;
    std::vector<QString> opened;
};

TEST_F(AboutBox, IsAFixedBoxCentredOnTheScreenWithItsRows) {
    EXPECT_EQ(about.windowTitle(), "About Flarewave V0.86");
    EXPECT_EQ(about.minimumSize(), about.maximumSize()); // not resizable
    QRect screen = about.screen()->availableGeometry();
    // QRect::center rounds to whole pixels, so each axis may be one pixel off; the two together
    // allow a distance of 2.
    EXPECT_LE((about.frameGeometry().center() - screen.center()).manhattanLength(), 2);
    auto* ok = about.findChild<QPushButton*>("buttonOK");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), "OK");
    EXPECT_TRUE(ok->isDefault());
    EXPECT_EQ(about.findChild<QGroupBox*>("groupBoxContributions")->title(), "Contributions");
    for (const char* icon : {"imageIconLeft", "imageIconRight"})
        EXPECT_FALSE(Label(icon)->pixmap().isNull()) << icon;
    for (const Row& row : Rows()) {
        ASSERT_NE(Label(row.label), nullptr) << row.label;
        if (row.link) {
            EXPECT_EQ(Label((std::string(row.label) + "Link").c_str())->text(), row.link);
        }
    }
#ifndef FW_LINKS_LUAJIT
    EXPECT_EQ(Label("labelLuaJIT"), nullptr); // no credit for a library the program does not link
#endif
}

TEST_F(AboutBox, LinkLabelsOpenTheirSite) {
    std::vector<QString> expected;
    for (const Row& row : Rows()) {
        if (!row.link) continue;
        Click((std::string(row.label) + "Link").c_str());
        expected.push_back(QString("http://") + row.link + "/");
    }
    // Comparing the whole list also catches a click that opens nothing, opens twice or opens
    // another row's site.
    EXPECT_EQ(opened, expected);
    EXPECT_EQ(about.Frame(), nullptr); // a link opens no frame
}

TEST_F(AboutBox, EachNameReplacesTheFrameOverTheNotice) {
    // QPointer turns null when its object is deleted. It starts null, so the check below holds
    // trivially in the first round and tests the previous row's frame from the second on.
    QPointer<QGroupBox> previous;
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.label);
        Click(row.label);
        QGroupBox* frame = about.Frame();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->objectName(), row.frame);
        EXPECT_TRUE(previous.isNull()); // the frame shown before is freed
        EXPECT_EQ(FrameCount(), 1);
        EXPECT_TRUE(frame->isVisible());
        EXPECT_EQ(frame->geometry(), Notice()->geometry());
        // childAt returns the deepest visible child at the point, which may be the memo or a part
        // of it, hence the ancestor test beside the plain comparison.
        QWidget* top = about.childAt(Notice()->geometry().center());
        EXPECT_TRUE(top == frame || frame->isAncestorOf(top)); // it lies over the notice, not under it
        auto* memo = frame->findChild<QPlainTextEdit*>("memo");
        ASSERT_NE(memo, nullptr);
        EXPECT_TRUE(memo->isReadOnly());
        for (const char* phrase : row.phrases) EXPECT_TRUE(memo->toPlainText().contains(phrase)) << phrase;
        previous = frame;
    }
}

TEST_F(AboutBox, ClosingFreesTheFrameSoTheNoticeShowsAgain) {
    Click("labelQt");
    // Held by QPointer so that deletion can be seen without touching the freed frame.
    QPointer<QGroupBox> frame = about.Frame();
    ASSERT_FALSE(frame.isNull());
    about.hide();
    EXPECT_TRUE(frame.isNull());
    EXPECT_EQ(about.Frame(), nullptr);
    // Showing the box again must not bring the frame back; the count covers one that Frame() no
    // longer reports.
    about.show();
    EXPECT_EQ(FrameCount(), 0);
    EXPECT_TRUE(Notice()->isVisible());
}

TEST_F(AboutBox, EnterAndEscCloseWithOkAndFreeTheFrame) {
    // SetUp left the box shown without a modal loop; it is hidden first so that exec() opens it
    // afresh each round.
    about.hide();
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        SCOPED_TRACE(key);
        // exec() blocks until the box closes, so the click and the key are queued beforehand and
        // run inside its event loop.
        QTimer::singleShot(0, [&] {
            Click("labelPugixml");
            QTest::keyClick(&about, key);
        });
        // A QDialog normally rejects on Esc; here both keys must end in Accepted, as the OK button
        // does.
        EXPECT_EQ(about.exec(), QDialog::Accepted);
        EXPECT_EQ(about.Frame(), nullptr);
        EXPECT_FALSE(about.isVisible());
    }
}

} // namespace
