#pragma once
// Undo and redo of desktop edits. An edit is recorded around the operation the menus use: the
// shape of the desktop (places, looks, order, links) before and after, the modules it took away
// (with their settings and scene data) and those it added. Undo and redo put the desktop back
// through the desktop's own operations, so the file saved afterwards agrees with the screen.

#include <optional>
#include <string>
#include <vector>

#include "engine/module/color.h"
#include "engine/scenes/programs.h"

namespace fw {

class TDesktop;
class TDocument;
class TModule;

struct TModuleLook {
    std::string Id;
    int Left = 0, Top = 0;
    std::string Title;
    TColor Color = 0;
    int Layer = 0;
    bool UsedForScene = false;
    bool ExcludeFromFadeTime = false;
    bool operator==(const TModuleLook&) const = default;
};

struct TLinkRecord {
    std::string From;
    int Output = 0;
    std::string To;
    int Input = 0;
    auto operator<=>(const TLinkRecord&) const = default;
};

// Everything of the desktop an edit may change, but the modules themselves.
struct TDesktopShape {
    std::vector<TModuleLook> Modules; // in the order of Modules
    std::vector<TLinkRecord> Links;   // sorted
};
TDesktopShape CaptureShape(const TDesktop& desktop);

// A module as it can be made again: its element of the desktop XML (settings included, kept
// whole whatever they hold) and its entries in the scenes of every program.
struct TModuleCopy {
    std::string Id;
    std::string Xml;
    std::string Settings; // exactly as the module gave them
    TModuleLook Look;
    std::vector<TProgramManager::TSceneEntry> Scenes;
};

class TDesktopEdit {
public:
    // Starts recording an edit of the document's desktop.
    explicit TDesktopEdit(TDocument& document);
    // The module is about to be deleted as part of this edit.
    void Removing(TModule& module);
    // Ends the recording; false when the edit changed nothing.
    bool Finish();
    // A change of one module's settings, made in its view (the desktop is otherwise as it was).
    static TDesktopEdit SettingsChange(TDocument& document, const std::string& id, std::string before,
                                       std::string after);

    // Takes a later settings change of the same module into this one; false when it is none.
    bool MergeSettings(const TDesktopEdit& later);
    bool IsSettingsChange() const { return !settingsId_.empty(); }

    void Undo();
    void Redo();

private:
    struct TLookChange {
        TModuleLook Before, After;
    };
    struct TSide {
        std::vector<TModuleCopy> Copies; // modules present on this side only
        std::vector<std::string> Order;  // every id in order; empty when the order stayed
        std::vector<TLinkRecord> Links;  // links present on this side only
        std::string Settings;            // a settings change: this side's text
    };
    // Brings the desktop from one side to the other.
    void Apply(TSide& from, const TSide& to, bool undo);

    TDocument* document_;
    TDesktopShape before_;
    std::vector<TModuleCopy> removing_;
    std::vector<TLookChange> looks_;
    TSide old_, new_;
    std::string settingsId_;
};

// Takes the module off the desktop as a copy (through the document's DeleteModule, so the
// programs lose it too); MakeCopy gives it back with its id, settings and scene entries.
TModuleCopy CopyOf(TDocument& document, TModule& module);
TModule& MakeCopy(TDocument& document, const TModuleCopy& copy, const std::optional<std::string>& settings = {});

} // namespace fw
