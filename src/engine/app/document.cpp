#include "engine/app/document.h"

#include "engine/app/session.h"
#include "engine/desktop/text_format.h"
#include "engine/desktop/xml_format.h"

namespace fw {

TDocument::TDocument(TSession& session) : session_(session), programs_(session.Desktop()) {
    programs_.SetHost(this);
}

template <typename Fn> void TDocument::Bracketed(Fn&& work) {
    TStoppedClock stop(session_.Host().Clock);
    TDesktop& desktop = session_.Desktop();
    desktop.SuspendPaint();
    struct Resume {
        TDesktop& desktop;
        ~Resume() { desktop.ResumePaint(); }
    } resume{desktop};
    work();
}

void TDocument::SetCurrentFile(const std::string& file) {
    currentFile_ = file;
    if (FileChanged) FileChanged();
}

void TDocument::CloseDesktop() {
    Bracketed([&] {
        programs_.CloseDesktop();
        session_.Desktop().Clear();
        SetCurrentFile("");
    });
}

void TDocument::NewDesktop() {
    Bracketed([&] {
        CloseDesktop();
        programs_.NewDesktop();
    });
}

void TDocument::OpenDesktop(const std::string& file) {
    Bracketed([&] {
        NewDesktop();
        SetCurrentFile(file);
        LoadFromFile(session_.Desktop(), file);
        programs_.LoadProgramList(file);
    });
}

void TDocument::OpenDesktopXml(const std::string& file) {
    Bracketed([&] {
        NewDesktop();
        LoadFromXmlFile(session_.Desktop(), file, DesktopXmlRoot);
    });
}

void TDocument::OpenAny(const std::string& file) {
    if (IsDesktopXmlFile(file))
        OpenDesktopXml(file);
    else
        OpenDesktop(file);
}

void TDocument::SaveDesktop(const std::string& file) {
    programs_.SaveDesktop(currentFile_, file, [&] {
        SetCurrentFile(file);
        SaveToFile(session_.Desktop(), file);
    });
}

void TDocument::SaveDesktopXml(const std::string& file) {
    Bracketed([&] { SaveToXmlFile(session_.Desktop(), file, DesktopXmlRoot); });
}

void TDocument::DeleteModule(TModule& module) {
    Bracketed([&] {
        if (module.TakesPartInScenes()) programs_.PurgeModuleFromPrograms(module);
        session_.Desktop().DestroyModule(module);
    });
}

} // namespace fw
