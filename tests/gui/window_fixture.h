#pragma once
// The main window over the test program folder, started and shown, with the clock paused so
// no pass runs while a test drives it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <memory>

#include "engine/core/settings.h"
#include "engine/desktop/desktop.h"
#include "gui/app/formflarewave.h"

// Closes the window, answering "Don't Save" when it asks about unsaved work.
inline void CloseWithoutSaving(TformFlarewave& window) {
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* button = widget->findChild<QPushButton*>("buttonDontSave"); button && widget->isVisible())
                button->click();
    });
    answer.start(10);
    window.close();
}

// The main window over the test program folder, its forms made but not started.
class FormsTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings = std::make_unique<fw::TFlarewaveSettings>(fw::TFlarewaveSettings::NoRegistry{});
        window = std::make_unique<TformFlarewave>(*settings, FW_TEST_PROGRAM_DIR "/", nullptr);
        window->CreateForms();
    }

    std::unique_ptr<fw::TFlarewaveSettings> settings;
    std::unique_ptr<TformFlarewave> window;
};

// The same window started and shown, its clock paused.
class WindowTest : public FormsTest {
protected:
    void SetUp() override {
        FormsTest::SetUp();
        settings->SmallPortQuery = true; // no question about the driver
        window->StartUp({});
        window->show();
        window->Clock().TogglePause();
    }
    void TearDown() override { CloseWithoutSaving(*window); }
    fw::TDesktop& Engine() const { return window->EngineDesktop(); }
};
