#pragma once
// The interface boundary of the settings store: whatever an operation throws
// becomes the failure status, with the exception's message as its reason.

#include "foundation/xml/xml_ini.h"

#include <exception>

namespace foundation {

template <typename Operation>
IniStatus guarded(Operation&& operation) noexcept
{
    try {
        operation();
        return IniStatus::success();
    } catch (const std::exception& e) {
        return IniStatus::failure(QString::fromUtf8(e.what()));
    } catch (...) {
        return IniStatus::failure(QStringLiteral("Unknown error"));
    }
}

}  // namespace foundation
