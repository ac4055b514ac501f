#pragma once
// The program-wide settings: appearance, the two timer intervals, the companion programs and
// the SmallPort driver, one page each, chosen from the list on the left.

#include <QDialog>

#include <initializer_list>

#include <functional>

#include "engine/hardware/smallport.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSlider;
class QStackedWidget;
class QVBoxLayout;

namespace fw {
class TFlarewaveSettings;
}

class TformConfiguration : public QDialog {
    Q_OBJECT
public:
    enum Page { PageAppearance, PageTimers, PageHardware, PageSmallport };

    explicit TformConfiguration(QWidget* parent = nullptr, fw::TSmallPortSystem system = fw::DefaultSmallPortSystem());

    // The settings into the dialog, the dialog modal, and on OK the dialog back into the settings.
    // True when closed with OK: the caller then restarts the clock with the new intervals and
    // applies the window settings.
    bool Exchange(fw::TFlarewaveSettings& settings);

    // The start-up question about a driver that is not running (asked over mainWindow, with its
    // caption). Yes opens the dialog on the driver page through openConfiguration.
    void ApplySmallPortStartUpRule(QWidget* mainWindow, fw::TFlarewaveSettings& settings,
                                   const std::function<void()>& openConfiguration);

    // The halves of Exchange.
    void LoadSettings(const fw::TFlarewaveSettings& settings);
    void StoreSettings(fw::TFlarewaveSettings& settings) const;

    // The page shown when the list has no selection yet (before the first showing).
    void SelectPage(Page page);
    Page ActivePage() const;

    void SetProcessingInterval(int ms);
    int ProcessingInterval() const;
    void SetGraphicsInterval(int ms);
    int GraphicsInterval() const;

    // Runs the driver tool with the button's word and refreshes the page.
    void RunSmallPortCommand(fw::TSmallPortCommand command);
    void tabSheetSmallportShow();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A page with its title panel, filled below the title, with room left at the bottom.
    QWidget* CreatePage(const char* name, const char* panelName, const char* caption,
                        void (TformConfiguration::*fill)(QWidget*, QVBoxLayout*));
    void FillAppearancePage(QWidget* page, QVBoxLayout* layout);
    void FillTimersPage(QWidget* page, QVBoxLayout* layout);
    void FillHardwarePage(QWidget* page, QVBoxLayout* layout);
    void FillSmallportPage(QWidget* page, QVBoxLayout* layout);
    QCheckBox* AddCheckBox(QWidget* parent, const char* name);
    // A group box titled so, holding the named check boxes one under the other.
    QGroupBox* CheckBoxGroup(QWidget* page, const char* title, std::initializer_list<const char*> names);
    void CenterOnScreen();

    void listBoxTabsClick();
    void trackBarTimerProcessingChange();
    void trackBarTimerGraphicsChange();
    void labelDefaultClick();
    void tabSheetTimersShow();

    fw::TSmallPortSystem system_;
    fw::TFlarewaveSettings* settings_ = nullptr; // while Exchange runs: the driver tool clears SmallPortQuery

    QListWidget* listBoxTabs_;
    QStackedWidget* pageControlTabs_;
    QSlider* trackBarTimerProcessing_ = nullptr;
    QSlider* trackBarTimerGraphics_ = nullptr;
    QLabel* labelWarning_ = nullptr;
    QLabel* labelDefault_ = nullptr;
    QLabel* labelInformation_ = nullptr;
    QLabel* labelProcessingHz_ = nullptr;
    QLabel* labelGraphics_ = nullptr;
    QLabel* labelGraphicsHz_ = nullptr;
    QLabel* labelModulesHz_ = nullptr;
    QLabel* labelSmallportLocation2_ = nullptr;
    QLabel* labelSmallportStarted_ = nullptr;
    QLabel* labelSmallportStopped_ = nullptr;
    QPushButton* buttonSmallportInstallAuto_ = nullptr;
    QPushButton* buttonSmallportInstallManual_ = nullptr;
    QPushButton* buttonSmallportRemove_ = nullptr;
    QPushButton* buttonSmallportStart_ = nullptr;
    QPushButton* buttonSmallportStop_ = nullptr;
};
