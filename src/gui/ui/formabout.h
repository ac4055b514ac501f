#pragma once
// The about box: the program's notice and the libraries it is built on, each row opening the
// part's licence in a frame laid over the notice.

#include <QDialog>
#include <QStringList>

#include <functional>

class QGroupBox;
class QUrl;

class TformAbout : public QDialog {
    Q_OBJECT
public:
    explicit TformAbout(QWidget* parent = nullptr);

    // Link labels open their address through this (the default browser unless replaced).
    void SetUrlOpener(std::function<void(const QUrl&)> opener);
    // The credit frame over the notice group, or null while the notice shows.
    QGroupBox* Frame() const { return frame_; }

    // OK is the cancel button too: Esc and the window's close button also end with OK.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AddHeader();
    void AddContributions();
    void AddNotice();
    void ShowFrame(const QString& name, const QString& title, const QStringList& texts);
    void FreeFrame();
    void PlaceFrame();
    void CentreOnScreen();

    QGroupBox* groupBoxNotice_ = nullptr;
    QGroupBox* frame_ = nullptr;
    std::function<void(const QUrl&)> openUrl_;
};
