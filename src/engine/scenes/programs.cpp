/*
 * Manages the programs of the open desktop: it lists, opens, renames, copies, moves and deletes
 * them and keeps their files and the index in step. ProgramList (numbers) and Names in state_ run
 * in parallel, so an insert, erase or swap in one must be made in the other too. The current
 * program lives in memory in scenes_ and state_; the others are read from their files when needed.
 * Switching saves the current program first and then loads the next one through Activate. Dialogs
 * can change the list while they are open, so methods remember a program by its number and look
 * its index up again afterwards.
 */
#include "engine/scenes/programs.h"

#include <algorithm>
#include <filesystem>

#include "engine/desktop/desktop.h"
#include "engine/scenes/program_files.h"
#include "platform/files.h"

namespace fw {

int TProgramSwitcher::ProgramCount() { return programs_.Count(); }
int TProgramSwitcher::CurrentProgram() { return programs_.CurrentProgram(); }
bool TProgramSwitcher::SwitchingDisabled() { return programs_.NoAutoSwitch; }
// The result is dropped, so a caller here is not told when the switch was declined.
void TProgramSwitcher::OpenProgram(int index) { programs_.OpenProgram(index); }

TProgramManager::TProgramManager(TDesktop& desktop) : desktop_(desktop), scenes_(desktop, state_) {}

void TProgramManager::SetQuestions(ISceneQuestions* questions) {
    questions_ = questions;
    scenes_.SetQuestions(questions);
}

// An index outside the list becomes -1, which stands for no selection.
void TProgramManager::Select(int index) {
    selected_ = state_.Valid(index) ? index : -1;
    Changed();
}

void TProgramManager::Changed() {
    if (view_) view_->StateChanged();
}

// Without a questions object the answer is No, so whatever needs a confirmation does not happen.
bool TProgramManager::AskYesNo(const std::string& text) {
    return questions_ && questions_->AskYesNo("Confirmation", text);
}

std::string TProgramManager::DesktopFile() const { return host_ ? host_->CurrentFile() : ""; }

// Does not check index; callers must have made sure that it lies in the list.
std::string TProgramManager::FileOf(const std::string& desktopFile, int index) const {
    return ProgramFileName(desktopFile, state_.ProgramList[static_cast<size_t>(index)]);
}

// Compares text, so a number must be in the form CanonicalProgramNumber gives: "007" would not
// find "7". Gives -1 when the number is not listed.
int TProgramManager::IndexOfNumber(const std::string& number) const {
    auto found = std::find(state_.ProgramList.begin(), state_.ProgramList.end(), number);
    return found == state_.ProgramList.end() ? -1 : static_cast<int>(found - state_.ProgramList.begin());
}

void TProgramManager::SaveIndexIfNamed() {
    std::string file = DesktopFile();
    if (!file.empty()) SaveProgramList(file);
}

// Gives the lowest number not in use: with "0", "1" and "3" listed it is 2. The list is finite, so
// the loop ends.
int TProgramManager::NextFreeProgramNumber() const {
    for (int n = 0;; ++n)
        if (IndexOfNumber(std::to_string(n)) < 0) return n;
}

// Only asks; the saving is left to the caller. A desktop that already has a file needs no
// question.
bool TProgramManager::ConfirmDesktopSaved() {
    if (!DesktopFile().empty()) return true;
    return AskYesNo("To continue, the current desktop must be saved.\r\nWould you like to continue?");
}

void TProgramManager::SaveCurrentProgramTo(const std::string& desktopFile) {
    // Without a current program there is nothing to write, and that is no error.
    if (!state_.Valid(state_.CurrentProgram)) return;
    scenes_.saveProgram(FileOf(desktopFile, state_.CurrentProgram), state_.CurrentProgramName);
    ProgramSaved();
}

// Hashes the very text that a save would write, so a change counts as a modification only when it
// would reach the file.
size_t TProgramManager::ProgramHash() const {
    return std::hash<std::string>{}(
        JoinLines(FormatProgram(state_.CurrentProgramName, state_.Fade.Value(), scenes_.Scenes())));
}

// Covers numbers and their order, not names. The line ends from JoinLines keep "1", "23" apart
// from "12", "3".
size_t TProgramManager::ListHash() const { return std::hash<std::string>{}(JoinLines(state_.ProgramList)); }

bool TProgramManager::Modified() const { return ProgramHash() != programHash_ || ListHash() != listHash_; }

void TProgramManager::Saved() {
    programHash_ = ProgramHash();
    listHash_ = ListHash();
}

// True means that the caller may go on and replace the current program. With a file name the
// program is written directly; without one the host saves the whole desktop. A refused question, a
// cancelled save or a missing host gives false.
bool TProgramManager::SaveCurrentProgram() {
    if (!ConfirmDesktopSaved()) return false;
    std::string file = DesktopFile();
    if (!file.empty()) {
        SaveCurrentProgramTo(file);
        return true;
    }
    return host_ && host_->SaveCurrentDesktop();
}

bool TProgramManager::NewProgram() {
    TStoppedClock stop(desktop_.Host().Clock);
    if (!SaveCurrentProgram()) return false;
    // Asked for only after the save, which may just have given the desktop its name.
    std::string file = DesktopFile();
    if (file.empty()) return false;
    std::string number = std::to_string(NextFreeProgramNumber());
    // The file first: a program that cannot be written is not listed.
    WriteTextLines(ProgramFileName(file, number), {std::string(DefaultProgramName) + "|0"});
    // The new program is appended but not opened; the current program and the selection stay as
    // they are.
    state_.ProgramList.push_back(number);
    state_.Names.push_back(DefaultProgramName);
    SaveProgramList(file);
    Changed();
    return true;
}

bool TProgramManager::OpenProgram(int index) {
    if (!state_.Valid(index)) return false;
    if (index == state_.CurrentProgram) return true;
    TStoppedClock stop(desktop_.Host().Clock);
    // A copy of the number, not the index, because the list may have changed by the time the save
    // returns.
    std::string number = state_.ProgramList[static_cast<size_t>(index)];
    if (!SaveCurrentProgram()) return false;
    // Saving may have run dialogs, and with them the load timer.
    index = IndexOfNumber(number);
    if (index < 0) return false;
    // The program may have become current during the save; loading it again would be pointless.
    if (index != state_.CurrentProgram) ActivateProgram(index);
    return true;
}

// Does not save the program it replaces; OpenProgram does that before it calls this.
void TProgramManager::ActivateProgram(int index) { Activate(DesktopFile(), index); }

void TProgramManager::Activate(const std::string& desktopFile, int index) {
    if (!state_.Valid(index)) return;
    // The index, selection and name are set before the load, so they already agree with each other
    // if loadProgram throws.
    state_.CurrentProgram = index;
    selected_ = index;
    // What a failed load leaves: an empty program under its listed name, not the last one's.
    state_.CurrentProgramName = state_.Names[static_cast<size_t>(index)];
    Changed();
    // A desktop without a file has no program files to load from, so the program starts out empty.
    if (desktopFile.empty()) {
        scenes_.cleanup();
        return;
    }
    scenes_.loadProgram(FileOf(desktopFile, index));
    // The name in the loaded file wins over the listed one.
    state_.Names[static_cast<size_t>(index)] = state_.CurrentProgramName;
    ProgramSaved();
    Changed();
}

// The current name comes from memory, as it may not be saved yet. For another program the file
// decides and Names serves only while the desktop has no file; a file that cannot be read throws.
std::string TProgramManager::ProgramName(int index) const {
    if (index == state_.CurrentProgram) return state_.CurrentProgramName;
    if (!state_.Valid(index)) return "";
    std::string file = DesktopFile();
    if (file.empty()) return state_.Names[static_cast<size_t>(index)];
    return ProgramNameOf(ReadTextLines(FileOf(file, index)));
}

void TProgramManager::Open() {
    if (CanOpen()) OpenProgram(selected_);
}

// Renaming the current program changes memory only and shows up in Modified until the next save.
// Another program has its file rewritten at once.
void TProgramManager::Rename() {
    if (!CanOpen()) return;
    std::string number = state_.ProgramList[static_cast<size_t>(selected_)];
    std::string name = state_.Names[static_cast<size_t>(selected_)];
    // A cancelled box gives back the old name, which then goes through the same steps without
    // changing anything.
    std::string answer = questions_ ? questions_->AskText("Rename", "Please enter new program name:", name) : name;
    answer = CleanName(answer);
    int index = IndexOfNumber(number); // a module may have switched programs meanwhile
    if (index < 0) return;
    state_.Names[static_cast<size_t>(index)] = answer;
    if (index == state_.CurrentProgram) {
        state_.CurrentProgramName = answer;
    } else if (std::string file = DesktopFile(); !file.empty()) {
        std::string path = FileOf(file, index);
        std::vector<std::string> lines = FileExists(path) ? ReadTextLines(path) : std::vector<std::string>{};
        SetProgramHeader(lines, answer, ProgramHeaderRest(lines));
        WriteTextLines(path, lines);
    }
    Changed();
}

void TProgramManager::Delete() {
    TStoppedClock stop(desktop_.Host().Clock);
    if (!CanOpen()) return;
    std::string number = state_.ProgramList[static_cast<size_t>(selected_)];
    if (!AskYesNo("The selected program will be permantently deleted\r\n"
                  "and any changes to the current program will be saved.\r\n"
                  "Are you sure?"))
        return;
    if (!ConfirmDesktopSaved()) return;
    int index = IndexOfNumber(number);
    if (index < 0) return;
    // The current program cannot be erased while it is loaded, so another one is opened first: the
    // one before it, or for the first the one after it. If it is the only one, NewProgram appends
    // a program at index 1 and that is opened. Both ways save the old program on the way.
    if (index == state_.CurrentProgram) {
        bool switched = Count() == 1 ? NewProgram() && OpenProgram(1) : OpenProgram(index == 0 ? 1 : index - 1);
        if (!switched) return;
    } else if (!SaveCurrentProgram()) { // as the question promised
        return;
    }
    // Switching and saving can run dialogs too, so the index is looked up once more, and a program
    // that is current by now is left alone.
    index = IndexOfNumber(number);
    if (index < 0 || index == state_.CurrentProgram) return;

    // The file goes before the index entry. If the process stops in between, LoadProgramList finds
    // an entry without a file and drops it.
    if (std::string file = DesktopFile(); !file.empty()) {
        std::error_code ignored; // a file that is already gone is no failure
        std::filesystem::remove(FileOf(file, index), ignored);
    }
    state_.ProgramList.erase(state_.ProgramList.begin() + index);
    state_.Names.erase(state_.Names.begin() + index);
    // Entries behind the erased one move up by one: with program 3 current and 1 deleted, the
    // current one is now at 2.
    if (index < state_.CurrentProgram) --state_.CurrentProgram;
    selected_ = state_.CurrentProgram;
    SaveIndexIfNamed();
    Changed();
}

void TProgramManager::Duplicate() {
    TStoppedClock stop(desktop_.Host().Clock);
    if (!CanOpen()) return;
    std::string number = state_.ProgramList[static_cast<size_t>(selected_)];
    // The copy is made from the file, so unsaved changes to the current program must be written
    // first.
    if (!SaveCurrentProgram()) return;
    int index = IndexOfNumber(number);
    std::string file = DesktopFile();
    if (index < 0 || file.empty()) return;
    std::string name = ProgramName(index);
    std::string copy = std::to_string(NextFreeProgramNumber());
    // Throws when the copy fails: the program is then not listed.
    CopyFileAtomically(ProgramFileName(file, number), ProgramFileName(file, copy));
    // The copy goes to the end of the list under the same name and is neither selected nor opened.
    state_.ProgramList.push_back(copy);
    state_.Names.push_back(name);
    SaveProgramList(file);
    Changed();
}

void TProgramManager::MoveUp() {
    if (!CanMoveUp()) return;
    TStoppedClock stop(desktop_.Host().Clock);
    int a = selected_, b = selected_ - 1;
    std::swap(state_.ProgramList[static_cast<size_t>(a)], state_.ProgramList[static_cast<size_t>(b)]);
    std::swap(state_.Names[static_cast<size_t>(a)], state_.Names[static_cast<size_t>(b)]);
    // The current program must be followed through the swap: with 2 selected and 1 current, the
    // current program ends up at 2. Nothing is loaded, as only its position changed.
    if (state_.CurrentProgram == a)
        state_.CurrentProgram = b;
    else if (state_.CurrentProgram == b)
        state_.CurrentProgram = a;
    selected_ = b;
    SaveIndexIfNamed();
    Changed();
}

void TProgramManager::MoveDown() {
    if (!CanMoveDown()) return;
    // Moving a program down is moving its lower neighbour up. With A, B, C and A selected, B is
    // selected and moved up, giving B, A, C with selection 0; the increment after it selects A
    // again at 1.
    ++selected_; // the one below moves up
    MoveUp();
    ++selected_;
    // MoveUp has already told the view, but with the neighbour selected, so it must be told again.
    Changed();
}

void TProgramManager::ApplyFadeToAllPrograms() {
    if (!CanApplyFadeToAllPrograms()) return;
    std::string file = DesktopFile();
    if (file.empty()) return;
    for (int i = 0; i < Count(); ++i) {
        // The current program already holds this fade time in state_ and gets it into its file
        // with its next save.
        if (i == state_.CurrentProgram) continue;
        std::string path = FileOf(file, i);
        std::vector<std::string> lines = FileExists(path) ? ReadTextLines(path) : std::vector<std::string>{};
        // The name in the file is kept where there is one; the listed name serves for a missing or
        // empty file, which then gets a header line only.
        std::string name = lines.empty() ? state_.Names[static_cast<size_t>(i)] : ProgramNameOf(lines);
        SetProgramHeader(lines, name, std::to_string(state_.Fade.Value()));
        WriteTextLines(path, lines);
    }
}

// Drops everything without saving or asking; a caller that wants to keep changes must save first.
void TProgramManager::CloseDesktop() {
    scenes_.cleanup();
    state_.ProgramList.clear();
    state_.Names.clear();
    state_.CurrentProgram = -1;
    state_.CurrentProgramName.clear();
    selected_ = -1;
    Changed();
}

// Leaves one empty program, number "0", in memory and writes no file. LoadProgramList counts on
// this single entry when a desktop has no usable index.
void TProgramManager::NewDesktop() {
    scenes_.cleanup();
    state_.ProgramList = {"0"};
    state_.Names = {DefaultProgramName};
    state_.CurrentProgram = 0;
    state_.CurrentProgramName = DefaultProgramName;
    selected_ = 0;
    // A fade value under Override outlives the change of desktop; only one without it goes back to
    // 0.
    if (!state_.Fade.Override) state_.Fade.Set(0);
    if (!scenes_.Fade().Override) scenes_.Fade().Set(0);
    // Must come after all the changes above, so that a fresh desktop does not count as modified.
    Saved();
    Changed();
}

// Gives back the paths of listed programs whose files are missing; those are left out of the list.
// The first remaining program is opened.
std::vector<std::string> TProgramManager::LoadProgramList(const std::string& desktopFile) {
    std::string index = ProgramIndexFileName(desktopFile);
    std::vector<std::string> numbers, missing;
    if (FileExists(index)) numbers = ParseProgramIndex(ReadTextLines(index));
    // A program whose file is gone (an interrupted delete) leaves the index, not the show.
    std::erase_if(numbers, [&](const std::string& number) {
        std::string file = ProgramFileName(desktopFile, number);
        if (FileExists(file)) return false;
        missing.push_back(file);
        return true;
    });
    if (numbers.empty()) {
        // No index, or none with a program in it: the program of a new desktop. Its file may
        // still be there; load it, or the next save would write an empty program over it.
        if (state_.Count() == 1 && FileExists(FileOf(desktopFile, 0))) Activate(desktopFile, 0);
        Saved();
        return missing;
    }
    // Names are gathered apart from state_, so both lists are replaced together once they have the
    // same length.
    std::vector<std::string> names;
    for (const std::string& number : numbers) {
        // A file that cannot be read keeps its entry, so every position still means one program.
        std::string name = DefaultProgramName;
        try {
            name = ProgramNameOf(ReadTextLines(ProgramFileName(desktopFile, number)));
        } catch (const std::exception&) {
        }
        names.push_back(std::move(name));
    }
    state_.ProgramList = std::move(numbers);
    state_.Names = std::move(names);
    state_.CurrentProgram = 0;
    Activate(desktopFile, 0);
    // Taken after the load, so the hashes describe what was just read and Modified starts out
    // false.
    Saved();
    return missing;
}

void TProgramManager::SaveProgramList(const std::string& desktopFile) {
    WriteTextLines(ProgramIndexFileName(desktopFile), FormatProgramIndex(state_.ProgramList));
    // Only the list counts as saved here; changes to the current program still show in Modified.
    listHash_ = ListHash();
}

// Gives the contents of the show's files under the new desktop name without writing anything.
// Other programs are copied from the files beside copyFrom, and a missing one is skipped; with an
// empty copyFrom none are copied. The current program comes from memory with its unsaved changes.
std::vector<TFileBytes> TProgramManager::ShowFiles(const std::string& copyFrom, const std::string& file) const {
    std::vector<TFileBytes> files;
    if (!copyFrom.empty())
        for (int i = 0; i < Count(); ++i) {
            std::string from = FileOf(copyFrom, i);
            if (i != state_.CurrentProgram && FileExists(from)) files.push_back({FileOf(file, i), ReadFileBytes(from)});
        }
    if (state_.Valid(state_.CurrentProgram))
        files.push_back({FileOf(file, state_.CurrentProgram),
                         JoinLines(FormatProgram(state_.CurrentProgramName, state_.Fade.Value(), scenes_.Scenes()))});
    files.push_back({ProgramIndexFileName(file), JoinLines(FormatProgramIndex(state_.ProgramList))});
    return files;
}

// Records where the module stands in each scene, counted with all its entries still in place, and
// in ascending order. RestoreSceneEntries inserts in that same order: of entries at 1 and 3,
// putting 1 back first makes 3 the right position again.
std::vector<TProgramManager::TSceneEntry> TProgramManager::SceneEntriesOf(const std::string& moduleId) const {
    std::vector<TSceneEntry> entries;
    auto collect = [&](const std::string& number, const std::vector<TScene>& scenes) {
        for (size_t s = 0; s < scenes.size(); ++s) {
            const TScene& scene = scenes[s];
            for (size_t k = 0; k < scene.ModuleIds.size(); ++k)
                if (scene.ModuleIds[k] == moduleId)
                    entries.push_back({number, static_cast<int>(s), static_cast<int>(k),
                                       k < scene.SceneData.size() ? scene.SceneData[k] : std::string()});
        }
    };
    std::string file = DesktopFile();
    for (int i = 0; i < Count(); ++i) {
        const std::string& number = state_.ProgramList[static_cast<size_t>(i)];
        // Its scenes in memory may be newer than its file.
        if (i == state_.CurrentProgram) {
            collect(number, scenes_.Scenes());
        } else if (!file.empty() && FileExists(FileOf(file, i))) {
            std::vector<std::string> lines = ReadTextLines(FileOf(file, i));
            if (!lines.empty()) collect(number, ParseProgram(lines).Scenes);
        }
    }
    return entries;
}

void TProgramManager::RestoreSceneEntries(const std::string& moduleId, const std::vector<TSceneEntry>& entries) {
    auto insert = [&](std::vector<TScene>& scenes, const TSceneEntry& entry) {
        // The program may have fewer scenes now than when the entry was recorded; such an entry is
        // skipped.
        if (entry.Scene < 0 || static_cast<size_t>(entry.Scene) >= scenes.size()) return false;
        return InsertSceneEntry(scenes[static_cast<size_t>(entry.Scene)], moduleId, entry.Position, entry.Data);
    };
    std::string file = DesktopFile();
    for (int i = 0; i < Count(); ++i) {
        const std::string& number = state_.ProgramList[static_cast<size_t>(i)];
        bool any = std::any_of(entries.begin(), entries.end(), [&](const TSceneEntry& e) { return e.Program == number; });
        // Programs without an entry are passed over before their files are read.
        if (!any) continue;
        if (i == state_.CurrentProgram) {
            bool changed = false;
            // The |= in the loop runs each insert even after one has succeeded; a short-circuiting
            // || would skip the rest.
            for (const TSceneEntry& entry : entries)
                if (entry.Program == number) changed |= scenes_.RestoreEntry(moduleId, entry.Scene, entry.Position, entry.Data);
            if (changed && !file.empty()) SaveCurrentProgramTo(file);
        } else if (!file.empty() && FileExists(FileOf(file, i))) {
            std::vector<std::string> lines = ReadTextLines(FileOf(file, i));
            if (lines.empty()) continue;
            // The file is parsed and formatted anew, unlike in PurgeModuleFromPrograms, because
            // entries go in by scene and position.
            TProgramContent content = ParseProgram(lines);
            bool changed = false;
            for (const TSceneEntry& entry : entries)
                if (entry.Program == number) changed |= insert(content.Scenes, entry);
            if (changed)
                WriteTextLines(FileOf(file, i), FormatProgram(content.Header.Name, content.Header.FadeTime, content.Scenes));
        }
    }
}

void TProgramManager::PurgeModuleFromPrograms(const TModule& module) {
    if (!module.TakesPartInScenes() || module.Id().empty()) return;
    std::string file = DesktopFile();
    // The module leaves the loaded scenes even when the desktop has no file; the program is saved
    // only if something was removed and there is a file to save to.
    if (scenes_.RemoveModule(module.Id()) && !file.empty()) SaveCurrentProgramTo(file);
    if (Count() < 2 || file.empty()) return;
    for (int i = 0; i < Count(); ++i) {
        if (i == state_.CurrentProgram) continue;
        std::string path = FileOf(file, i);
        if (!FileExists(path)) continue; // nothing to remove from
        std::vector<std::string> lines = ReadTextLines(path);
        // Only a file that held the module is rewritten.
        if (RemoveModuleLines(lines, module.Id())) WriteTextLines(path, lines);
    }
}

} // namespace fw
