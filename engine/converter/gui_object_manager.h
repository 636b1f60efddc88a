#pragma once
// Dialogs for numbered controller events that are not built in: dialog
// classes register a maker under an event number at start, and the GUI task
// controller runs the first one registered for an event.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

class TCustomTask;

class IGUIObject {
public:
    virtual ~IGUIObject() = default;
    // Shows the question for the record at Data; the answer is the ordinal
    // of a TConvertResult.
    virtual int Execute(TCustomTask* Sender, void* Data) = 0;
};

using TGUIObjectClass = std::function<std::unique_ptr<IGUIObject>()>;

class TGUIObjectManager {
public:
    // Several makers may share an ID; the first registered wins.
    void RegisterGUI(std::uint32_t ID, TGUIObjectClass ClassType);
    // The answer of a new object of the first maker registered for ID; 1
    // (crCancel) when there is none. The object lives for this call only.
    int ExecuteEvent(TCustomTask* Sender, std::uint32_t ID, void* Data) const;
    void Clear() { FList.clear(); }

private:
    struct TRegistration {
        std::uint32_t ID;
        TGUIObjectClass ClassType;
    };
    std::vector<TRegistration> FList;
};

// The program-wide manager.
TGUIObjectManager& GUIObjectManager();

}  // namespace engine
