#pragma once
// Reads everything the converter reads from a file through the model, the way
// the converter walks it, and counts what could not be read.

#include <QString>
#include <QStringList>

#include <filesystem>

namespace ost_test {

struct WalkResult {
    bool errorRoot = false;
    bool noRoot = false;
    int folders = 0;
    int items = 0;
    int attachments = 0;
    QStringList errors;  // the clear errors met on the way
};

WalkResult walkModel(const std::filesystem::path& file);

}  // namespace ost_test
