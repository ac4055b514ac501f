// The big text's view: caption and scale, and the level in large digits.
#include <QLabel>
#include <QLineEdit>

#include "device_view.h"
#include "out_text.h"

namespace bigtext {
namespace {

// Shows the level in large digits with a caption the user can edit. Typed text passes through
// Caption before it is stored, and the caption label shows the stored form. The scale callback and
// the frame callback both get the digits from Number, so the label follows a new scale as well as
// a new level.
QString Number(const Text& t) { return fwext::LevelText(t.level[0], t.scale); }

} // namespace

void* ShowView(Text& t, void* window) {
    auto [view, layout, form] = fwdev::NewFormView(window, "textSettings");
    if (!view) return nullptr;
    auto* caption = new QLineEdit(QString::fromLocal8Bit(t.caption.c_str()), view);
    caption->setObjectName("lineCaption");
    caption->setMinimumWidth(240);
    form->addRow("&Caption:", caption);
    auto* number = new QLabel(Number(t), view);
    form->addRow("&Scale:", fwdev::ScaleChoice(view, t.scale, [&t, number] { number->setText(Number(t)); }));

    auto* shown = new QLabel(QString::fromLocal8Bit(t.caption.c_str()), view);
    shown->setObjectName("labelShownCaption");
    QFont captionFont = shown->font();
    captionFont.setPointSize(18);
    shown->setFont(captionFont);
    shown->setAlignment(Qt::AlignCenter);
    number->setObjectName("labelLevel");
    QFont big = number->font();
    big.setPointSize(72);
    big.setBold(true);
    number->setFont(big);
    number->setAlignment(Qt::AlignCenter);
    // Keeps the label from changing width as digits come and go; the style sheet's padding takes
    // 16 of the 24 extra pixels.
    number->setMinimumWidth(QFontMetrics(big).horizontalAdvance("0000 %") + 24);
    number->setStyleSheet("QLabel { background: #18181c; color: #f0f0f0; border-radius: 6px; padding: 8px; }");
    layout->addWidget(shown);
    layout->addWidget(number);

    // textEdited is not sent for setText, so the correction below does not call this again.
    QObject::connect(caption, &QLineEdit::textEdited, view, [&t, caption, shown](const QString& text) {
        std::string typed = text.toLocal8Bit().toStdString();
        // Typing "Main " stores "Main" while the field keeps the blank, so a second word can
        // follow; "a|b" becomes "ab" in both.
        t.caption = Caption(typed);
        // What the desktop text cannot carry is taken back at once; blanks being typed stay.
        if (typed.find_first_of("|,\r\n") != std::string::npos) caption->setText(QString::fromLocal8Bit(t.caption.c_str()));
        shown->setText(QString::fromLocal8Bit(t.caption.c_str()));
    });
    fwext::EveryFrame(view, [&t, number] {
        QString text = Number(t);
        if (number->text() != text) number->setText(text);
    });
    fwext::Finish(view, caption);
    return view;
}

} // namespace bigtext
