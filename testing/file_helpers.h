#pragma once
// Small file chores of tests: a path as a QString, and the bytes of files
// (file_bytes.h).

#include "testing/file_bytes.h"

#include <QString>

#include <filesystem>

namespace testing_support {

inline QString qpath(const std::filesystem::path& p)
{
    return QString::fromStdString(p.string());
}

}  // namespace testing_support
