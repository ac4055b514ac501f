// What the device modules' settings views share: the level displays. Built only with the
// program's Qt.
#pragma once

#include <QColor>
#include <QComboBox>
#include <QFont>
#include <QFontMetrics>
#include <QFormLayout>
#include <QPainter>
#include <QStringList>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fw_view.h"

namespace fwdev {

// A view in the details window with a form at the top of a column; no view when the window is
// none of this process's widgets.
struct FormView {
    QWidget* view = nullptr;
    QVBoxLayout* column = nullptr;
    QFormLayout* form = nullptr;
};

inline FormView NewFormView(void* window, const char* objectName) {
    FormView f{fwext::NewView(window, objectName)};
    if (!f.view) return f;
    f.column = new QVBoxLayout(f.view);
    f.form = new QFormLayout;
    f.column->addLayout(f.form);
    return f;
}

// The scales as a choice in a view, bound to the module's scale (an index of fwkit::Scales);
// changed runs after each choice.
inline QComboBox* ScaleChoice(QWidget* parent, int32_t& scale, std::function<void()> changed) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName("comboScale");
    for (const fwkit::Scale& s : fwkit::Scales) combo->addItem(s.caption);
    combo->setCurrentIndex(scale);
    QObject::connect(combo, &QComboBox::currentIndexChanged, parent, [&scale, changed](int i) {
        if (i >= 0 && i < fwkit::ScaleCount) scale = i;
        changed();
    });
    return combo;
}

// Bars of levels 0..FW_MAX_LEVEL, side by side (upright) or one under another, with a caption and the
// number on the chosen scale beneath each one.
class BarsWidget : public QWidget {
public:
    BarsWidget(QWidget* parent, bool upright, int count) : QWidget(parent), upright_(upright) {
        levels_.assign(static_cast<size_t>(count), 0);
        peaks_.assign(static_cast<size_t>(count), 0);
        names_.resize(static_cast<size_t>(count));
        if (upright) setMinimumSize(std::max(240, count * 56), 220);
        else setMinimumSize(320, count * 28 + 8);
    }
    void SetNames(std::vector<QString> names) {
        names.resize(levels_.size());
        if (names == names_) return;
        names_ = std::move(names);
        Changed();
    }
    void SetScale(int32_t scale) {
        scale_ = scale;
        Changed();
    }
    void SetPeaks(bool on) {
        showPeaks_ = on;
        update();
    }
    // Levels in display order; peaks fall back slowly when shown.
    void SetLevels(const std::vector<int>& levels) {
        bool changed = false;
        for (size_t i = 0; i < levels_.size() && i < levels.size(); ++i) {
            int peak = std::max(levels[i], peaks_[i] - FW_MAX_LEVEL / 50);
            changed = changed || levels_[i] != levels[i] || peaks_[i] != peak;
            levels_[i] = levels[i];
            peaks_[i] = peak;
        }
        if (changed) Changed();
    }
    int Count() const { return static_cast<int>(levels_.size()); }
    void SetCount(int count) {
        levels_.assign(static_cast<size_t>(count), 0);
        peaks_.assign(static_cast<size_t>(count), 0);
        names_.resize(static_cast<size_t>(count));
        Changed();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(24, 24, 28));
        QFont small = font();
        small.setPointSize(8);
        p.setFont(small);
        const int text = QFontMetrics(small).height();
        const int n = static_cast<int>(levels_.size());
        for (int i = 0; i < n; ++i) {
            QRect cell = upright_ ? QRect(i * width() / n, 0, width() / n, height())
                                  : QRect(0, 4 + i * (height() - 8) / n, width(), (height() - 8) / n);
            QRect track = upright_ ? cell.adjusted(8, 6, -8, -2 * text - 8) : cell.adjusted(96, 4, -56, -4);
            p.fillRect(track, QColor(48, 48, 56));
            double f = std::clamp(levels_[static_cast<size_t>(i)], 0, FW_MAX_LEVEL) / double(FW_MAX_LEVEL);
            double pk = std::clamp(peaks_[static_cast<size_t>(i)], 0, FW_MAX_LEVEL) / double(FW_MAX_LEVEL);
            QRect lit = upright_ ? QRect(track.left(), track.bottom() - int(track.height() * f) + 1, track.width(),
                                         int(track.height() * f))
                                 : QRect(track.left(), track.top(), int(track.width() * f), track.height());
            p.fillRect(lit, Colour(f));
            if (showPeaks_ && pk > 0) {
                p.setPen(QColor(255, 255, 255));
                if (upright_) {
                    int y = track.bottom() - int(track.height() * pk);
                    p.drawLine(track.left(), y, track.right(), y);
                } else {
                    int x = track.left() + int(track.width() * pk);
                    p.drawLine(x, track.top(), x, track.bottom());
                }
            }
            p.setPen(QColor(220, 220, 220));
            QString number = fwext::LevelText(levels_[static_cast<size_t>(i)], scale_);
            if (upright_) {
                QRect below(cell.left(), track.bottom() + 4, cell.width(), text);
                p.drawText(below, Qt::AlignCenter, names_[static_cast<size_t>(i)]);
                p.drawText(below.translated(0, text), Qt::AlignCenter, number);
            } else {
                p.drawText(QRect(cell.left() + 6, cell.top(), 86, cell.height()), Qt::AlignVCenter | Qt::AlignLeft,
                           names_[static_cast<size_t>(i)]);
                p.drawText(QRect(track.right() + 6, cell.top(), 48, cell.height()), Qt::AlignVCenter | Qt::AlignRight,
                           number);
            }
        }
    }

private:
    // What the bars show, also as text: for screen readers (and tests).
    void Changed() {
        QStringList parts;
        for (size_t i = 0; i < levels_.size(); ++i)
            parts << names_[i] + ": " + fwext::LevelText(levels_[i], scale_);
        setAccessibleDescription(parts.join(", "));
        update();
    }
    static QColor Colour(double f) { // green, through yellow, to red near full
        if (f < 0.7) return QColor(40, 200, 90);
        if (f < 0.9) return QColor(230, 200, 40);
        return QColor(230, 60, 50);
    }
    bool upright_;
    bool showPeaks_ = false;
    int32_t scale_ = fwkit::Percent;
    std::vector<int> levels_, peaks_;
    std::vector<QString> names_;
};

// One level as a slim bar with its number in percent, for a row of a settings form.
class LevelBar : public QWidget {
public:
    explicit LevelBar(QWidget* parent) : QWidget(parent) { setFixedSize(120, 18); }
    void SetLevel(int level) {
        if (level == level_) return;
        level_ = level;
        setAccessibleDescription(fwext::LevelText(level, fwkit::Percent));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(48, 48, 56));
        double f = std::clamp(level_, 0, FW_MAX_LEVEL) / double(FW_MAX_LEVEL);
        p.fillRect(QRect(0, 0, int(width() * f), height()), QColor(40, 200, 90));
        QFont small = font();
        small.setPointSize(8);
        p.setFont(small);
        p.setPen(QColor(235, 235, 235));
        p.drawText(rect().adjusted(0, 0, -4, 0), Qt::AlignVCenter | Qt::AlignRight,
                   fwext::LevelText(level_, fwkit::Percent));
    }

private:
    // Lies outside the level range, so that even a first level of 0 differs from it and sets the
    // description.
    int level_ = -1;
};

} // namespace fwdev
