/*
 * Keeps makers of dialogs in order of registration and runs one on demand. ExecuteEvent searches
 * from the front, makes the object, asks it and destroys it on return.
 */
#include "engine/converter/gui_object_manager.h"

#include "engine/converter/task_controller.h"

#include <algorithm>

namespace engine {

void TGUIObjectManager::RegisterGUI(std::uint32_t ID, TGUIObjectClass ClassType)
{
    FList.push_back({ID, std::move(ClassType)});
}

int TGUIObjectManager::ExecuteEvent(TCustomTask* Sender, std::uint32_t ID, void* Data) const
{
    constexpr int unanswered = static_cast<int>(TConvertResult::crCancel);
    const auto it = std::find_if(FList.begin(), FList.end(), [ID](const TRegistration& r) { return r.ID == ID; });
    // A missing registration, an empty maker and a maker that returns null all give the same
    // answer, crCancel.
    if (it == FList.end() || !it->ClassType)
        return unanswered;
    const std::unique_ptr<IGUIObject> object = it->ClassType();
    return object ? object->Execute(Sender, Data) : unanswered;
}

TGUIObjectManager& GUIObjectManager()
{
    static TGUIObjectManager manager;
    return manager;
}

}  // namespace engine
