#include "gui/app/statuspanels.h"

#include <QLabel>

#include <algorithm>

namespace {

// The hint wraps at blanks only; a long file name gets places to break too, so the hint fits
// on the screen.
QString Breakable(const QString& text) {
    constexpr int Longest = 40;
    QString result;
    int run = 0;
    for (QChar c : text) {
        run = c.isSpace() ? 0 : run + 1;
        if (run > Longest) {
            result += QChar(0x200B); // zero width space
            run = 1;
        }
        result += c;
    }
    return result;
}

} // namespace

// One panel: a line of plain text cut to the panel's width, whole in the hint when cut.
class TStatusPanel : public QLabel {
public:
    explicit TStatusPanel(QWidget* parent) : QLabel(parent) {
        setTextFormat(Qt::PlainText); // a message is never markup
        setFrameShape(QFrame::StyledPanel);
    }

    void SetText(const QString& text) {
        if (text == text_) return;
        text_ = text;
        Elide();
    }
    const QString& Text() const { return text_; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        Elide();
    }

private:
    void Elide() {
        // Messages may hold line breaks; the panel is one line high.
        QString line = text_;
        line.replace("\r\n", " ").replace('\n', ' ').replace('\r', ' ');
        int indent = this->indent() >= 0 ? this->indent()
                     : frameWidth() > 0   ? fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2
                                          : 0;
        int room = contentsRect().width() - 2 * margin() - indent;
        QString shown = fontMetrics().elidedText(line, Qt::ElideRight, std::max(room, 0));
        setText(shown);
        setToolTip(shown == text_ ? QString() : Breakable(text_));
    }

    QString text_;
};

TStatusPanels::TStatusPanels(QWidget* parent) : QStatusBar(parent) {
    setObjectName("statusBar");
    setSizeGripEnabled(false);
    const int widths[] = {0, 55, 40, 170, 125};
    const Qt::Alignment alignments[] = {Qt::AlignLeft, Qt::AlignCenter, Qt::AlignCenter, Qt::AlignLeft,
                                        Qt::AlignLeft};
    for (int i = 0; i < 5; ++i) {
        panels_[i] = new TStatusPanel(this);
        panels_[i]->setObjectName(QString("statusPanel%1").arg(i));
        panels_[i]->setAlignment(alignments[i] | Qt::AlignVCenter);
        if (i == 0) {
            // The bar gives it the width the others leave: its text asks for none.
            panels_[i]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            addWidget(panels_[i], 1);
        } else {
            panels_[i]->setFixedWidth(widths[i]);
            addPermanentWidget(panels_[i]);
        }
    }
}

void TStatusPanels::SetPanelText(int panel, const QString& text) { panels_[panel]->SetText(text); }

QString TStatusPanels::PanelText(int panel) const { return panels_[panel]->Text(); }
