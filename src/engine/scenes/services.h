#pragma once
// What the tick asks of the scene and the program manager after a pass.

namespace fw {

class ISceneService {
public:
    virtual ~ISceneService() = default;
    // The automatic advance time of the current scene has run out.
    virtual bool AdvanceDue() = 0;
    // Advance to the next scene and recall it; the scene manager may decline.
    virtual void AdvanceScene() = 0;
};

class IProgramService {
public:
    virtual ~IProgramService() = default;
    virtual int ProgramCount() = 0;
    virtual int CurrentProgram() = 0;
    // "Do not &switch programs automatically" is ticked.
    virtual bool SwitchingDisabled() = 0;
    // Saves the current program and loads the given one, unless it is already current.
    virtual void OpenProgram(int index) = 0;
};

} // namespace fw
