#pragma once
// Expansion of attachment containers: a MIME entity (".mime", ".p7m") into its
// parts, a TNEF stream (winmail.dat) into its bodies and attachments. Both
// refuse containers above kMaxContainerSize and stop after kMaxContainerParts
// parts, so that a hostile container cannot make the reader hold without bound.

#include "engine/ost/attach_item.h"
#include "engine/ost/mail_item_body.h"

#include <QByteArray>

#include <memory>
#include <optional>
#include <vector>

namespace engine {

inline constexpr qsizetype kMaxContainerSize = qsizetype(64) << 20;
inline constexpr int kMaxContainerParts = 1000;

struct ExpandedContainer {
    std::vector<std::unique_ptr<TPSTAttachItem>> attachments;
    std::optional<QString> text;  // a body text found in the container
    std::optional<QString> html;
};

// The parts of a MIME entity; nullopt when the data is no MIME entity or too
// large. Parts without file name (and signatures) give the body texts when
// they are text/plain or text/html, and are dropped otherwise.
std::optional<ExpandedContainer> expandMime(const QByteArray& data);

// The bodies and attachments of a TNEF stream; nullopt when the data cannot
// be read as TNEF or is too large.
std::optional<ExpandedContainer> expandTnef(const QByteArray& data);

}  // namespace engine
