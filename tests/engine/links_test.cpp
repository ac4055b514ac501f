// Links made and removed as the mouse does it, and what both ends record.

#include "desktop_fixture.h"

using namespace fwtest;

namespace {

using fw::TModule;

// Counts the calls and drives no timer, so a test can check that a stop is paired with a start.
struct CountingClock : fw::IClockControl {
    int stops = 0, starts = 0;
    void stopTimer() override { ++stops; }
    void startTimer() override { ++starts; }
};

class LinksTest : public DesktopTest {
protected:
    // The default of two inputs and two outputs fixes the shape of the link strings compared
    // below: one field for each pin, closed by a bar, so "||" means that neither pin is linked.
    TModule& Node(const std::string& name, int inputs = 2, int outputs = 2) {
        return AddProbe({.inputs = inputs, .outputs = outputs, .name = name});
    }
};

TEST_F(LinksTest, OnlyAnOutputAndAnInputOfTwoModulesLink) {
    TModule& a = Node("a");
    TModule& b = Node("b");
    EXPECT_FALSE(fw::TDesktop::CanLink(a.Output(1), a.Input(1)));
    EXPECT_FALSE(fw::TDesktop::CanLink(a.Output(1), b.Output(1)));
    EXPECT_FALSE(fw::TDesktop::CanLink(a.Input(1), b.Input(2)));
    // A refused drag reports nothing, so the check on output 1 after both drags shows that neither
    // left a link: the first stays within one module, the second joins two outputs.
    desktop->LinkByDrag(a.Output(1), a.Input(2));
    desktop->LinkByDrag(a.Output(1), b.Output(2));
    EXPECT_FALSE(a.Output(1).IsLinked());
    desktop->LinkByDrag(b.Input(2), a.Output(1)); // either end may be dragged
    EXPECT_EQ(a.Output(1).TargetModule(), &b);
    EXPECT_EQ(a.Output(1).TargetInput(), 2);
    EXPECT_EQ(b.Input(2).Source(), &a.Output(1));
    // The 1 marks a linked pin and is not the number of the pin at the far end: output 1 goes to
    // input 2 here, so the outputs read "1||" and the inputs "|1|".
    EXPECT_EQ(a.OutputLinks(), "1||");
    EXPECT_EQ(b.InputLinks(), "|1|");
}

TEST_F(LinksTest, RelinkingMovesTheLinkAndKeepsBothEndsInAgreement) {
    TModule& a = Node("a");
    TModule& b = Node("b");
    TModule& c = Node("c");
    desktop->LinkByDrag(a.Output(1), b.Input(1));
    desktop->LinkByDrag(a.Output(1), c.Input(1)); // the output moves
    EXPECT_FALSE(b.Input(1).IsLinked());
    // The module that lost the link must clear its own record too, or its string would still claim
    // a source that now feeds another module.
    EXPECT_EQ(b.InputLinks(), "||");
    EXPECT_EQ(c.Input(1).Source(), &a.Output(1));
    desktop->LinkByDrag(b.Output(2), c.Input(1)); // the input takes its new source
    EXPECT_FALSE(a.Output(1).IsLinked());
    EXPECT_EQ(a.OutputLinks(), "||");
    EXPECT_EQ(c.Input(1).Source(), &b.Output(2));

    // Two outputs stored into one input: the later one wins and the first is unlinked.
    a.Output(2).Connect(&c, 2);
    // Connect keeps the rule of one source for each input by itself, without a drag around it.
    b.Output(1).Connect(&c, 2);
    EXPECT_FALSE(a.Output(2).IsLinked());
    EXPECT_EQ(c.Input(2).Source(), &b.Output(1));
}

TEST_F(LinksTest, ANewLinkNeverClosesACycle) {
    TModule& a = Node("a");
    TModule& b = Node("b");
    TModule& c = Node("c");
    TModule& d = Node("d");
    desktop->LinkByDrag(a.Output(1), b.Input(1));
    desktop->LinkByDrag(b.Output(1), c.Input(1));
    desktop->LinkByDrag(b.Output(2), d.Input(1)); // a branch that does not lead back
    // This would close the ring A, B, C, A. The new link wins, and the old one that gives way is
    // the last on the path, the one entering C, where the new link starts. The link from A to B
    // and the branch to D stay.
    desktop->LinkByDrag(c.Output(1), a.Input(1));
    EXPECT_FALSE(b.Output(1).IsLinked()); // B to C is gone
    EXPECT_TRUE(a.Output(1).IsLinked());
    EXPECT_TRUE(b.Output(2).IsLinked());
    EXPECT_EQ(c.Output(1).TargetModule(), &a);
}

TEST_F(LinksTest, BreakingLoopsWalksLongChainsWithoutRecursion) {
    std::vector<TModule*> chain;
    // A recursive walk would need a stack frame for each of the 50000 modules, so the length
    // itself is the test.
    for (int i = 0; i < 50000; ++i) {
        chain.push_back(&Node("n", 1, 1));
        if (i) chain[i - 1]->Output(1).Connect(chain[i], 1);
    }
    // The same rule as in the short ring: the link into the last module goes, and the new one from
    // the last to the first stays.
    desktop->LinkByDrag(chain.back()->Output(1), chain.front()->Input(1));
    EXPECT_FALSE(chain[chain.size() - 2]->Output(1).IsLinked());
    EXPECT_TRUE(chain.back()->Output(1).IsLinked());
}

TEST_F(LinksTest, DraggingALinkHoldsTheClockStopped) {
    CountingClock clock;
    host->Clock = &clock;
    TModule& a = Node("a");
    TModule& b = Node("b");
    // Zeroes the counts, so that whatever placing the two modules did to the clock does not show
    // in the checks.
    clock = {};
    desktop->LinkByDrag(a.Output(1), b.Input(1));
    EXPECT_EQ(clock.stops, 1);
    EXPECT_EQ(clock.starts, 1);
    desktop->LinkByDrag(a.Output(1), a.Input(1)); // refused: the clock is left alone
    EXPECT_EQ(clock.stops, 1);
    // The clock is local to this test while the host lives on until the fixture is torn down, so
    // the host must not keep the pointer.
    host->Clock = nullptr;
}

TEST_F(LinksTest, DisconnectingFromEitherEnd) {
    TModule& a = Node("a");
    TModule& b = Node("b");
    a.Output(1).Connect(&b, 2);
    b.Input(1).Disconnect(); // nothing feeds it: nothing happens
    EXPECT_TRUE(a.Output(1).IsLinked());
    // Disconnecting at the input has to reach back to the output that feeds it, as both ends hold
    // the link.
    b.Input(2).Disconnect();
    EXPECT_FALSE(a.Output(1).IsLinked());
    EXPECT_FALSE(b.Input(2).IsLinked());
    EXPECT_EQ(b.InputLinks(), "||");
}

TEST_F(LinksTest, DestroyingAModuleRemovesItsLinksAtBothEnds) {
    TModule& a = Node("a");
    TModule& b = Node("b");
    TModule& c = Node("c");
    a.Output(1).Connect(&b, 1);
    b.Output(1).Connect(&c, 1);
    // Highlighted first, so that destroying the module also has to take back the highlight: the
    // border of the surviving input at C turns black and no output stays marked. The reference b
    // is dead after the next call.
    desktop->Highlight(b.Output(1));
    desktop->DestroyModule(b);
    EXPECT_FALSE(a.Output(1).IsLinked());
    EXPECT_EQ(a.OutputLinks(), "||");
    EXPECT_FALSE(c.Input(1).IsLinked());
    EXPECT_EQ(c.Input(1).BorderColor(), fw::clBlack);
    EXPECT_EQ(desktop->HighlightedOutput(), nullptr);
}

TEST_F(LinksTest, HighlightMarksBothEndsOfOneLinkAtATime) {
    TModule& a = Node("a");
    TModule& b = Node("b");
    a.Output(1).Connect(&b, 1);
    a.Output(2).Connect(&b, 2);
    desktop->Highlight(a.Output(1));
    EXPECT_EQ(desktop->HighlightedOutput(), &a.Output(1));
    EXPECT_EQ(a.Output(1).BorderColor(), fw::clRed);
    EXPECT_EQ(b.Input(1).BorderColor(), fw::clRed);
    // Moving the highlight must restore both ends of the former link, not only its output, before
    // the new pair is marked.
    desktop->Highlight(a.Output(2));
    EXPECT_EQ(a.Output(1).BorderColor(), fw::clBlack);
    EXPECT_EQ(b.Input(1).BorderColor(), fw::clBlack);
    EXPECT_EQ(b.Input(2).BorderColor(), fw::clRed);
    desktop->Unhighlight();
    EXPECT_EQ(desktop->HighlightedOutput(), nullptr);
    EXPECT_EQ(b.Input(2).BorderColor(), fw::clBlack);

    settings.PaintHighlightedLines = false;
    desktop->Highlight(a.Output(1));
    EXPECT_EQ(desktop->HighlightedOutput(), nullptr);
    // Switched on again, so that the last check can fail only because the pin has no link, not
    // because of the setting.
    settings.PaintHighlightedLines = true;
    TModule& c = Node("c");
    desktop->Highlight(c.Output(1)); // not linked: nothing to highlight
    EXPECT_EQ(desktop->HighlightedOutput(), nullptr);
}

} // namespace
